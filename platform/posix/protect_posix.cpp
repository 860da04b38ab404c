// On Linux the settings store is a file in the user's home; its mode keeps other users out, so values
// are kept as given.
#include "platform/protect.h"

#include <sys/stat.h>

namespace platform {

std::string ProtectSecret(std::string_view plain) { return std::string(plain); }

bool UnprotectSecret(std::string_view stored, std::string& plain, bool& wasPlain) {
    plain.assign(stored);
    wasPlain = false;  // nothing to upgrade: the file mode is the protection
    return true;
}

bool RestrictFileToOwner(const std::string& path) { return ::chmod(path.c_str(), S_IRUSR | S_IWUSR) == 0; }

}  // namespace platform
