#pragma once

#include <QString>
#include <QTemporaryFile>

// Collects what the process writes on its standard output (file descriptor 1, so print_diagnostic
// and printf alike) until take() or destruction gives the output back. QtTest reports on
// standard output too, so take the text before checking anything.
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Ends the capture and returns what was written, decoded as UTF-8.
    QString take();

private:
    void restore();

    QTemporaryFile file_;
    int saved_fd_ = -1;
};
