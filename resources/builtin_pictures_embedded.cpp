// The pictures compiled into the module as byte arrays (generated from resources/pictures/ at build time).
#include "resources/builtin_pictures.h"

#include "resources/builtin_pictures_data.h"

namespace resources {

std::span<const std::uint8_t> BuiltinPictureBytes(int number) {
    for (const EmbeddedPicture& p : kEmbeddedPictures) {
        if (p.number == number) return {p.data, p.size};
    }
    return {};
}

}  // namespace resources
