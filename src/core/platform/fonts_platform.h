#pragma once

#include <thread>

namespace platform {

// Reads the system's font configuration on a thread of its own while the application starts.
// On Linux Qt reads fontconfig's files (some 10 ms) at the first text it measures, on the
// interface thread; read beforehand, the configuration is there when Qt asks for it. Windows
// keeps no such configuration and nothing is read there.
class FontConfigurationReader {
public:
    FontConfigurationReader();
    ~FontConfigurationReader(); // waits
    FontConfigurationReader(const FontConfigurationReader&) = delete;
    FontConfigurationReader& operator=(const FontConfigurationReader&) = delete;

    // Returns once the configuration is read. Call it before the first text is measured: Qt
    // would otherwise read the configuration a second time beside this one.
    void wait();

private:
    std::thread reader_;
};

} // namespace platform
