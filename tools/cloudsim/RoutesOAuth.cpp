// OAuth sign-in of the partner cloud and of Facebook, their profile services, the maker's
// v2/auth/login and the user photos (README.md):
//
//   GET  partner/account/oauth2/authorize   client_id, redirect_uri (encoded), response_type, state:
//                                           the sign-in form (HTML)
//   POST partner/account/oauth2/authorize   the form: 302 to redirect_uri#access_token=..&state=..
//   GET  partner/account/oauth2/frame       to: 302 to that address of this server
//   GET  partner/account/user/profile       clientId, token (both encoded): code 0 + data{...}
//   GET  facebook/oauth/authorize, POST     as the partner's, with Facebook's token fragment
//   GET  facebook/me                        fields, access_token (both encoded): {id, name, email}
//   GET  facebook/<id>/picture              type: 302 to the user's photo
//   GET  oauth/*                            the maker's redirect endpoints: a small HTML page
//   GET  v2/auth/login                      the maker's sign-in with a provider's token
//   GET  photo/<n>/<name>.png               n > 0: 302 to photo/<n-1>/<name>.png; 0: a PNG
//                                           (a name "bomb_<W>x<H>": a black W x H picture bomb)
//   GET  photo/file/<name>.png              302 to a file: address
#include "SimCrypto.h"
#include "SimServer.h"

#include <httplib.h>

#include <cstdio>
#include <string>
#include <vector>

namespace cloudsim {

namespace {

// Wraps the given fragment in a complete styled page titled for sign-in, so every HTML answer of
// these routes, error pages included, shares one frame. The reply code repeats the HTTP status as
// text: a 400 gives "400".
Reply HtmlReply(int status, const std::string& body) {
    Reply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Sign in</title><style>"
                 "body{font-family:sans-serif;background:#fff;margin:40px}"
                 "input{display:block;margin:8px 0;padding:6px;width:260px}"
                 "button{padding:8px 30px;background:#ff4b00;color:#fff;border:none}</style></head><body>" +
                 body + "</body></html>";
    reply.code = std::to_string(status);
    return reply;
}

// Answers 302 with the target in a Location header. The tiny body is only for clients that show
// the page instead of following it. The token fragment, the frame hop, Facebook pictures and the
// photo chain all leave through here.
Reply Redirect(const std::string& location) {
    Reply reply;
    reply.status = 302;
    reply.contentType = "text/html";
    reply.body = "<html><body>moved</body></html>";
    reply.headers.push_back({"Location", location});
    reply.code = "302";
    return reply;
}

std::string FromBase(const Context& ctx, const std::string& text) {
    std::string out = text;
    const std::string mark = "{base}";
    for (size_t at = out.find(mark); at != std::string::npos; at = out.find(mark, at))
        out.replace(at, mark.size(), ctx.base);
    return out;
}

// The redirect address must be this server's https address of the endpoint (the client is
// configured to send it there).
bool GoodRedirect(const Context& ctx, const std::string& uri, const std::string& path) {
    const std::string host = ctx.request->get_header_value("Host");
    return uri == "https://" + host + path;
}

// Holds what differs between the two providers. The partner flag chooses the expected client id,
// the account list that is searched and the shape of the token fragment.
struct Provider {
    const char* name;
    const char* action;         // where the form posts to
    const char* redirectPath;   // the registered endpoint of the maker
    bool partner;
};

const Provider kPartner = {"QJ account", "/partner/account/oauth2/authorize", "/oauth/authLogin/redirect", true};
const Provider kFacebook = {"Facebook", "/facebook/oauth/authorize", "/oauth/facebook/redirect", false};

// The client id, redirect and state travel back as hidden fields, so the POST can check them again
// without server-side state. Every value passes through Html before insertion. A non-empty error
// appears above the form in the element with id "error".
Reply Form(const Provider& p, const std::string& clientId, const std::string& redirect, const std::string& state,
           const std::string& error) {
    std::string body = "<h2>Sign in with your " + std::string(p.name) + "</h2>";
    if (!error.empty()) body += "<p id=\"error\" style=\"color:#c00\">" + Html(error) + "</p>";
    body += "<form id=\"form\" method=\"post\" action=\"" + std::string(p.action) + "\">"
            "<input type=\"hidden\" name=\"client_id\" value=\"" + Html(clientId) + "\">"
            "<input type=\"hidden\" name=\"redirect_uri\" value=\"" + Html(redirect) + "\">"
            "<input type=\"hidden\" name=\"state\" value=\"" + Html(state) + "\">"
            "<input id=\"username\" name=\"username\" placeholder=\"Account\" autofocus>"
            "<input id=\"password\" name=\"password\" type=\"password\" placeholder=\"Password\">"
            "<button id=\"submit\" type=\"submit\">Sign in</button></form>"
            "<p><a id=\"help\" href=\"https://help.example/signin\" target=\"_blank\">Help</a></p>";
    return HtmlReply(200, body);
}

// Only the implicit flow is accepted: response_type must be "token", the client id must equal the
// configured id of this provider, and the redirect must pass GoodRedirect. Otherwise the answer is
// a 400 page with verdict "bad-values".
Reply AuthorizePage(Context& ctx, const Provider& p) {
    const std::string clientId = ctx.Item("client_id");
    const std::string expected = p.partner ? ctx.data->settings.partnerClientId : ctx.data->settings.facebookAppId;
    if (clientId != expected || ctx.Item("response_type") != "token" ||
        !GoodRedirect(ctx, ctx.Item("redirect_uri"), p.redirectPath)) {
        Reply r = HtmlReply(400, "<p id=\"error\">invalid_request</p>");
        r.verdict = "bad-values";
        return r;
    }
    return Form(p, clientId, ctx.Item("redirect_uri"), ctx.Item("state"), std::string());
}

Reply AuthorizeSubmit(Context& ctx, const Provider& p) {
    // Prefixing "/?" lets ParseTarget read the urlencoded form body as a query string. The field
    // lambda returns the first item of that name, or an empty string when it is absent.
    const Target form = ParseTarget("/?" + ctx.request->body);
    auto field = [&form](const char* name) {
        for (const QueryItem& item : form.items)
            if (item.name == name) return item.value;
        return std::string();
    };
    const std::string redirect = field("redirect_uri"), state = field("state"), clientId = field("client_id");
    // Only the redirect is checked again on submit. The client id is simply carried back into the
    // form when the sign-in fails.
    if (!GoodRedirect(ctx, redirect, p.redirectPath)) {
        Reply r = HtmlReply(400, "<p id=\"error\">invalid_request</p>");
        r.verdict = "bad-values";
        return r;
    }
    const std::string login = field("username"), password = field("password");
    const OAuthLogin* account = nullptr;
    std::string fragment;
    // The loops do not stop at a match, so a later account with the same login and password wins.
    // An empty login never matches. A partner sign-in marks the session valid, which
    // PartnerProfile requires (it answers -13 otherwise). Fragment values are percent-encoded.
    if (p.partner) {
        for (PartnerAccount& a : ctx.data->partnerAccounts)
            if (!login.empty() && a.oauth.login == login && SameText(a.oauth.password, password)) {
                account = &a.oauth;
                a.sessionValid = true;
                fragment = "access_token=" + PercentEncode(a.accessToken) + "&token_type=mac&mac_algorithm=hmac-sha-1" +
                           "&mac_key=" + PercentEncode(a.macKey) + "&expires_in=7200&scope=all";
            }
    } else {
        for (FacebookAccount& a : ctx.data->facebookAccounts)
            if (!login.empty() && a.oauth.login == login && SameText(a.oauth.password, password)) {
                account = &a.oauth;
                fragment = "access_token=" + PercentEncode(a.accessToken) + "&data_access_expiration_time=0" +
                           "&expires_in=5183944";
            }
    }
    // A wrong account or password redraws the form with status 200 and the error text, not a 400.
    if (!account) return Form(p, clientId, redirect, state, "Wrong account or password");
    const std::string trick = account->trick;
    const std::string target = redirect + "#" + fragment + "&state=" + (trick == "wrongstate" ? "forged" : state);
    if (trick == "http") return Redirect("http://" + target.substr(std::string("https://").size()));
    if (trick == "subframe")
        return HtmlReply(200, "<p id=\"wait\">One moment...</p><iframe id=\"frame\" src=\"/partner/account/oauth2/frame?to=" +
                                  Html(PercentEncode(target)) + "\"></iframe>");
    return Redirect(target);
}

// Follows only targets that begin with this server's base plus "/", so the iframe can bounce only
// back to this server. Any other target gets a 400 page.
Reply Frame(Context& ctx) {
    const std::string to = ctx.Item("to");
    if (to.compare(0, ctx.base.size() + 1, ctx.base + "/") != 0) return HtmlReply(400, "<p>bad target</p>");
    return Redirect(to);
}

// Every path under "oauth/" answers the same success page. The browser never sends the token
// fragment to the server, so nothing here reads it.
Reply EndpointPage(Context&) { return HtmlReply(200, "<p id=\"done\">Signed in. You may close this window.</p>"); }

// Code -2 means the client id differs from the configured one. Code -13 means the token is
// unknown, or its account has not signed in through the form or a confirmed QR code. The icon
// address, with "{base}" filled in, is repeated under all six icon names.
Reply PartnerProfile(Context& ctx) {
    if (ctx.Item("clientId") != ctx.data->settings.partnerClientId) return PartnerReply(-2);
    PartnerAccount* p = ctx.data->FindPartnerByToken(ctx.Item("token"));
    if (!p || !p->sessionValid) return PartnerReply(-13);
    cJSON* data = cJSON_CreateObject();
    cJSON_AddNumberToObject(data, "userId", static_cast<double>(p->userId));
    cJSON_AddStringToObject(data, "tovrelNick", p->nick.c_str());
    const std::string icon = FromBase(ctx, p->icon);
    for (const char* name : {"tovrelIcon", "tovrelIcon_orig", "tovrelIcon_75", "tovrelIcon_90", "tovrelIcon_120",
                             "tovrelIcon_320"})
        cJSON_AddStringToObject(data, name, icon.c_str());
    return NumericReply(0, data);
}

// The "fields" item is ignored. The account is found by exact access token, and name and email are
// left out when empty. An unknown token gets a 400 with a Graph-style error, code 190, and verdict
// "bad-token".
Reply FacebookMe(Context& ctx) {
    for (const FacebookAccount& a : ctx.data->facebookAccounts) {
        if (a.accessToken != ctx.Item("access_token")) continue;
        cJSON* root = cJSON_CreateObject();
        cJSON_AddStringToObject(root, "id", a.id.c_str());
        if (!a.name.empty()) cJSON_AddStringToObject(root, "name", a.name.c_str());
        if (!a.email.empty()) cJSON_AddStringToObject(root, "email", a.email.c_str());
        Reply reply;
        char* text = cJSON_PrintUnformatted(root);
        reply.body = text;
        cJSON_free(text);
        cJSON_Delete(root);
        return reply;
    }
    Reply reply;
    reply.status = 400;
    reply.body = "{\"error\":{\"message\":\"Invalid OAuth access token.\",\"type\":\"OAuthException\",\"code\":190}}";
    reply.verdict = "bad-token";
    return reply;
}

Reply FacebookPicture(Context& ctx) {
    const std::string suffix = "/picture";
    const std::string& rest = ctx.pathRest;
    if (rest.size() <= suffix.size() || rest.compare(rest.size() - suffix.size(), suffix.size(), suffix) != 0)
        return HtmlReply(404, "<p>no such page</p>");
    const std::string id = rest.substr(0, rest.size() - suffix.size());
    for (const FacebookAccount& a : ctx.data->facebookAccounts)
        if (a.id == id) return Redirect(FromBase(ctx, a.picture.empty() ? "{base}/photo/1/facebook.png" : a.picture));
    return HtmlReply(404, "<p>no such user</p>");
}

// Item names must arrive in exactly this order: seq, code, img, name, then email only for type 9,
// then type through dev_os_version. Any missing, extra or reordered item answers "bad-query",
// because the whole name list is compared at once.
Reply OAuthSignIn(Context& ctx) {
    const std::string type = ctx.Item("type");
    std::vector<std::string> expected = {"seq", "code", "img", "name"};
    if (type == "9") expected.push_back("email");
    for (const char* n : {"type", "token", "key", "value", "expires", "scope", "reftoken", "dev_id", "dev_name",
                          "dev_type", "dev_os_version"})
        expected.push_back(n);
    std::vector<std::string> names;
    for (const QueryItem& item : ctx.target.items) names.push_back(item.name);
    if (names != expected) return BadQuery("bad-query");
    // The fixed items: seq "1", dev_name "windows", and dev_id and reftoken empty.
    if (ctx.Item("seq") != "1" || ctx.Item("dev_name") != "windows" || !ctx.Item("dev_id").empty() ||
        !ctx.Item("reftoken").empty())
        return BadQuery("bad-values");
    int64_t ownUserid = 0;
    // Type 1 (partner) needs the token to find a partner account, code to equal its userId in
    // decimal and key to equal its MAC key. Type 9 (Facebook) needs token and code to match an
    // account, with key empty. Either way the link is oauth.ownUserid. Zero means no linked own
    // account and answers "20253".
    if (type == "1") {
        PartnerAccount* p = ctx.data->FindPartnerByToken(ctx.Item("token"));
        if (p && std::to_string(p->userId) == ctx.Item("code") && ctx.Item("key") == p->macKey)
            ownUserid = p->oauth.ownUserid;
    } else if (type == "9") {
        for (const FacebookAccount& a : ctx.data->facebookAccounts)
            if (a.accessToken == ctx.Item("token") && a.id == ctx.Item("code") && ctx.Item("key").empty())
                ownUserid = a.oauth.ownUserid;
    } else {
        return BadQuery("bad-values");
    }
    OwnAccount* account = ownUserid ? ctx.data->FindAccountById(ownUserid) : nullptr;
    if (!account) return OwnReply("20253");
    account->sessionValid = true;
    // The sign-in data is the own account's, but its name and img are replaced with the provider's
    // values taken from the query.
    cJSON* data = SignInData(*account);
    // the provider's name and picture
    cJSON_ReplaceItemInObjectCaseSensitive(data, "name", cJSON_CreateString(ctx.Item("name").c_str()));
    cJSON_ReplaceItemInObjectCaseSensitive(data, "img", cJSON_CreateString(ctx.Item("img").c_str()));
    return OwnReply("20000", data);
}

// 96 x 96: a disc in the colour of the name's first letter on white.
std::string PhotoPng(const std::string& name) {
    const int side = 96;
    const unsigned char r = name.empty() || name[0] != 'f' ? 0xff : 0x57;
    const unsigned char g = name.empty() || name[0] != 'f' ? 0x4b : 0x7d;
    const unsigned char b = name.empty() || name[0] != 'f' ? 0x00 : 0xd0;
    // The rows start from a 0 filter byte, followed by 96 RGB triples, so raw holds 96 * 289 =
    // 27744 bytes. The disc has radius 40 around (48, 48). A white band covers rows with |dy| < 8.
    // Pixel (48, 20) has dy = -28: it lies inside the disc, outside the band, and takes the disc
    // colour. Pixel (48, 48) is white.
    std::string raw;
    for (int y = 0; y < side; ++y) {
        raw.push_back(0);
        for (int x = 0; x < side; ++x) {
            const int dx = x - side / 2, dy = y - side / 2;
            const bool in = dx * dx + dy * dy < 40 * 40;
            const bool band = in && dy > -8 && dy < 8;
            raw.push_back(static_cast<char>(band ? 0xff : in ? r : 0xff));
            raw.push_back(static_cast<char>(band ? 0xff : in ? g : 0xff));
            raw.push_back(static_cast<char>(band ? 0xff : in ? b : 0xff));
        }
    }
    return EncodePng(side, side, 3, raw);
}

// For "3/avatar.png" the step is 3. It redirects to photo/2/avatar.png, then 1, then 0, so three
// redirects come before the image. At most two digits are accepted, so a chain is at most 99 hops.
Reply Photo(Context& ctx) {
    const std::string& rest = ctx.pathRest;
    const size_t slash = rest.find('/');
    if (slash == std::string::npos) return HtmlReply(404, "<p>no such photo</p>");
    const std::string step = rest.substr(0, slash), name = rest.substr(slash + 1);
    // The "file" step redirects to a fixed file: address whatever the name.
    if (step == "file") return Redirect("file:///etc/hostname");
    if (step.empty() || step.size() > 2 || step.find_first_not_of("0123456789") != std::string::npos)
        return HtmlReply(404, "<p>no such photo</p>");
    const int n = std::stoi(step);
    if (n > 0) return Redirect(ctx.base + "/photo/" + std::to_string(n - 1) + "/" + name);
    Reply reply;
    reply.contentType = "image/png";
    // At step 0 the name need not end in ".png". "%d" stops at the 'x' and at the dot, so
    // "bomb_10x10.png" scans two numbers. Sizes of 1 to 65535 each go to PngBomb; any other name
    // gets the disc picture.
    int bombWidth = 0, bombHeight = 0;
    if (std::sscanf(name.c_str(), "bomb_%dx%d", &bombWidth, &bombHeight) == 2 && bombWidth > 0 && bombHeight > 0 &&
        bombWidth <= 65535 && bombHeight <= 65535)
        reply.body = PngBomb(bombWidth, bombHeight);
    else
        reply.body = PhotoPng(name);
    return reply;
}

void Add(SimServer& server, const char* method, const char* path, std::vector<std::string> items,
         std::vector<std::string> encoded, std::function<Reply(Context&)> handler) {
    Route r;
    r.method = method;
    r.path = path;
    r.items = std::move(items);
    r.checkItems = !r.items.empty();
    r.encodedItems = std::move(encoded);
    r.handler = std::move(handler);
    server.AddRoute(r);
}

}  // namespace

void RegisterOAuthRoutes(SimServer& server) {
    const std::vector<std::string> authorize = {"client_id", "redirect_uri", "response_type", "state"};
    Add(server, "GET", "partner/account/oauth2/authorize", authorize, {"redirect_uri"},
        [](Context& c) { return AuthorizePage(c, kPartner); });
    Add(server, "POST", "partner/account/oauth2/authorize", {}, {},
        [](Context& c) { return AuthorizeSubmit(c, kPartner); });
    Add(server, "GET", "partner/account/oauth2/frame", {"to"}, {}, Frame);
    Add(server, "GET", "partner/account/user/profile", {"clientId", "token"}, {"clientId", "token"}, PartnerProfile);
    Add(server, "GET", "facebook/oauth/authorize", authorize, {"redirect_uri"},
        [](Context& c) { return AuthorizePage(c, kFacebook); });
    Add(server, "POST", "facebook/oauth/authorize", {}, {}, [](Context& c) { return AuthorizeSubmit(c, kFacebook); });
    Add(server, "GET", "facebook/me", {"fields", "access_token"}, {"fields", "access_token"}, FacebookMe);
    Add(server, "GET", "facebook/*", {"type"}, {}, FacebookPicture);
    Add(server, "GET", "oauth/*", {}, {}, EndpointPage);
    // No item list is given, so the server does not check the items; the order check sits in
    // OAuthSignIn. The encoded list still names every item, email included.
    Add(server, "GET", "v2/auth/login", {}, 
        {"seq", "code", "img", "name", "email", "type", "token", "key", "value", "expires", "scope", "reftoken",
         "dev_id", "dev_name", "dev_type", "dev_os_version"},
        OAuthSignIn);
    Add(server, "GET", "photo/*", {}, {}, Photo);
}

}  // namespace cloudsim
