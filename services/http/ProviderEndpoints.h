#pragma once
// Where the partner cloud's account service, Facebook and the maker's OAuth redirect endpoints
// are. Each is a setting (environment first, then Set.ini) holding a base URL (scheme, host,
// optional port and path prefix):
//
//   OMDESK_PARTNER_ACCOUNT_BASE   partner account service   https://account.partner.omdesk.example
//                                 (its oauth2/authorize page and user/profile)
//   OMDESK_FACEBOOK_GRAPH_BASE    Facebook Graph            https://graph.facebook.com
//                                 (oauth/authorize, me, <id>/picture)
//   OMDESK_OAUTH_REDIRECT_BASE    maker's partner redirect  https://oauth.omdesk.example
//                                 (the endpoint is <base>/authLogin/redirect)
//   OMDESK_FACEBOOK_REDIRECT_BASE maker's Facebook redirect https://oauth2.omdesk.example
//                                 (the endpoint is <base>/facebook/redirect)
//   OMDESK_FACEBOOK_APP_ID        Facebook application id   1000000000000001
// The partner application id is PartnerClientId() (CloudRequest.h).
// Read once; thread-safe.
#include <QString>
#include <QUrl>

QString PartnerAccountBaseUrl();
QString FaceBookGraphBaseUrl();
QUrl PartnerOAuthRedirectUrl();
QUrl FaceBookOAuthRedirectUrl();
QString FaceBookAppId();
void ReloadProviderEndpoints();  // tests
