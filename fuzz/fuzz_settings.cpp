// Any bytes at all as the remembered settings' file, as a damaged disk, another program or a
// hostile hand may leave it: read as text, then checked for use. Neither may crash, hang or
// allocate without limit; what is read writes back to the same values, and whatever is used is
// sound.
//
//   fuzz_settings corpus fuzz/settings-seeds -dict=fuzz/settings.dict -max_len=4096 \
//       -max_total_time=600

#include "IniText.h"
#include "RememberedSettings.h"
#include "Utf8.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace tikora::settings;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool usableText(const std::string& text)
{
    const auto characters = tikora::text::decodeUtf8(text);
    return characters && characters->size() <= kMaxTextCharacters && text.find('\0') == std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::optional<Values> values = parseIni(text, kSection);
    if (!values)
        return 0;
    // Written back, the values read back exactly.
    require(parseIni(writeIni(*values, kSection), kSection) == values);

    const Interpreted interpreted = interpret(*values);
    if (interpreted.damaged || interpreted.newer) {
        require(interpreted.values == Remembered{});
        return 0;
    }
    const Remembered& used = interpreted.values;
    require(used.lengthMinutes >= 1 && used.lengthMinutes <= 99);
    require(!used.title || usableText(*used.title));
    require(!used.picture || usableText(*used.picture));
    // What is used is kept as it is.
    const Interpreted again = interpret(toValues(used));
    require(again.values == used && again.refused.empty() && !again.damaged && !again.newer);
    return 0;
}
