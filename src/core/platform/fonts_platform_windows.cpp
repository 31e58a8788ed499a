/*
 * Implements the reader without starting a thread, so waiting returns at once.
 */
#include "core/platform/fonts_platform.h"

namespace platform {

FontConfigurationReader::FontConfigurationReader() = default;
FontConfigurationReader::~FontConfigurationReader() = default;

void FontConfigurationReader::wait() {}

} // namespace platform
