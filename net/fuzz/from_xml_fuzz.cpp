// Fuzz target: the XML text form of a record (the HTTP pinboard answer) parsed into records, then
// read back and rendered.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "net/kexo_client.h"
#include "net/kexo_client_decoder.h"
#include "net/xml_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    net::KexoLibClient c;
    c.BeginRecord("PINR");
    c.FromXml(text);
    std::int32_t v;
    std::string s;
    c.GetInt(3, v);
    c.GetText(3, 0, s, true);
    net::KexoLibClient nested;
    for (int n = 0; n < 4 && c.FindNested("", n, nested, false); ++n) (void)nested.ToXml();
    net::KexoLibClientDecoder decoder(c);
    while (decoder.Next()) (void)decoder.value().Text();
    const std::string xml = c.ToXml();

    // The rendering parses again without trouble.
    net::KexoLibClient again;
    again.BeginRecord("PINR");
    again.FromXml(xml);

    net::KexoLibClient empty;
    empty.FromXml(text);
    (void)net::XmlUnescape(text);
    std::string escaped;
    net::AppendXmlEscaped(escaped, text);
    return 0;
}
