#include "core/platform/fonts_platform.h"

#include <fontconfig/fontconfig.h>

#include <system_error>

namespace platform {

FontConfigurationReader::FontConfigurationReader() {
    try {
        // FcInit keeps the configuration it reads as fontconfig's current one, which is the
        // one Qt's font database then finds.
        reader_ = std::thread([] { FcInit(); });
    } catch (const std::system_error&) {
        // No thread: Qt reads the configuration itself, as it always did.
    }
}

FontConfigurationReader::~FontConfigurationReader() {
    wait();
}

void FontConfigurationReader::wait() {
    if (reader_.joinable())
        reader_.join();
}

} // namespace platform
