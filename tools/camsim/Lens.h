// The camera's lens for adding it to an account: it reads the QR code of a picture, recovers
// the Wi-Fi name and password from it, joins the network (when the data set names the one it
// may join) and binds itself to the account of the code's bind key in the cloud.
#pragma once

#include <string>

namespace camsim {

struct BindCode {
    std::string bindkey;
    std::string ssid;
    std::string password;
};

// The text of the first QR code found in a picture file (PNG, JPEG, BMP, ...); false with a
// reason when the file cannot be read or holds no QR code.
bool readQrText(const std::string& picturePath, std::string& text, std::string& error);

// "b=<key>&s=<Base64 name>&p=<Base64 scrambled password>" -> its three values; false with a
// reason when the text is not a bind code.
bool parseBindCode(const std::string& text, const std::string& scrambleKey, BindCode& out, std::string& error);

// The scrambled password's bytes back to the password: a byte equal to the key byte at its
// position was left as it was, every other byte is XOR the key byte.
std::string unscramblePassword(const std::string& scrambled, const std::string& key);

// GET <cloudBase>/v2/qrcode/device_bind?bindkey=..&uid=..; the reply's "code", or empty with
// a reason when the cloud cannot be reached.
std::string bindAtCloud(const std::string& cloudBase, const std::string& bindkey, const std::string& uid,
                        std::string& error);

}  // namespace camsim
