#pragma once
// Readers of the cloud's replies with a camera's P2P credentials: the TNP server information
// and the camera password (own cloud and partner cloud). They only read the parsed JSON they
// are given; what a reply means for the retries is the caller's. Callable from any thread.
#include <QString>

#include <string>

struct cJSON;

struct STRU_TNP_INFO_REPLY {
    bool success = false;
    bool retryable = true;   // false: a final answer (code "20000")
    int errorCode = -1;      // the numeric "code", -1 when it is not a number
    QString did, initString, license;  // the license up to its first ':'
    const char* problem = nullptr;     // what was wrong with the reply, for the log
};

// Own cloud: "code" a string; "20000" with "data" {"DID", "InitString", "License"}. A DID or
// InitString that is empty is a final failure.
void ParseTnpInfoReply(cJSON* root, STRU_TNP_INFO_REPLY* out);

// Own cloud: "code" "20000" and "data" {"password": the enciphered password}. True with the
// enciphered text; false with *problem set.
bool ParseOwnPasswordReply(cJSON* root, std::string* secret, const char** problem);
// Partner cloud: "code" the number 0 and "result" {"password": the plain password}.
bool ParsePartnerPasswordReply(cJSON* root, QString* password, const char** problem);
