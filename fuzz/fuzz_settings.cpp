// The settings loader on arbitrary file contents: it either refuses the bytes with an exception
// (the load message) or yields a tree, and writing that tree back reads back as the same tree.
#include "core/settings.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    SettingsManager::Json tree;
    try {
        tree = SettingsManager::_parse_settings(bytes);
    } catch (const std::exception&) {
        return 0;
    }
    // A tree that was loaded must survive a save and a new start unchanged, key order included;
    // an exception here escapes and counts as a finding.
    const QByteArray saved = SettingsManager::_serialize_settings(tree);
    if (SettingsManager::_parse_settings(saved) != tree)
        std::abort();
    return 0;
}
