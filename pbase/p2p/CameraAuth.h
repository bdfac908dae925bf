#pragma once
// Camera authentication and payload decryption: random texts for nonces, the authentication
// hash, AES-128 block decryption and the HMAC and Base64 primitives beneath them.
//
// Two values that the cameras and this client share are settings with built-in defaults:
//   the fixed user word of the authentication hash   OMDESK_CAMERA_AUTH_USER  default "omdeskuser"
//   the default connect key of PPPP sessions          OMDESK_P2P_CONNECT_KEY   default "Qw7rTz2Lk9PmXc4VbN8d"
// Each is read from the environment on first use; the application may set the value it keeps in
// its settings file through the setters below (an empty value restores the default).

#include <cstdint>
#include <string>
#include <vector>

namespace pbase {

// length characters of [A-Za-z0-9], drawn from the operating system's cryptographic generator;
// empty when the generator fails (callers fail what needed it).
std::string randomText(int length);

// The first 15 characters of Base64(HMAC-SHA1(key, "user=" + cameraAuthUser() + "&nonce=" + nonce)).
std::string makeAuthHash(const std::string& nonce, const std::string& key);

// AES-128-ECB decryption of length bytes rounded up to whole 16-byte blocks (input and output
// hold that many bytes; they may be the same buffer), each block on its own, with the first 16
// bytes of keyText (zero bytes complete a shorter key). Returns the bytes written, or 0 when an
// argument is null, length is not positive or the key cannot be set.
int aesDecryptBlocks(const uint8_t* input, int length, uint8_t* output, const std::string& keyText);

// HMAC of message with key (each up to its first zero byte) with the digest named "sha512",
// "sha256", "sha1", "md5", "sha224" or "sha384". 0 with the digest, -1 (digest empty) for any
// other name ("sha", the withdrawn SHA-0, included) or a failure.
int hmacByName(const std::string& digestName, const std::string& key, const std::string& message,
               std::vector<uint8_t>& digest);

// Standard Base64 with "=" padding and no line breaks; returns the text's length.
int base64Encode(const uint8_t* data, int length, std::string& text);

// The payload key of a session: sessionPassword followed by "0" (its first 16 bytes are used).
inline std::string payloadKeyText(const std::string& sessionPassword) { return sessionPassword + "0"; }

std::string cameraAuthUser();
void setCameraAuthUser(const std::string& user);
std::string defaultConnectKey();
void setDefaultConnectKey(const std::string& key);

}  // namespace pbase
