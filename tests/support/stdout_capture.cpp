/*
 * Points standard output at a temporary file, and puts the saved descriptor back before the text
 * is read.
 */
#include "stdout_capture.h"

#include <QFile>
#include <cstdio>
#include <unistd.h>

StdoutCapture::StdoutCapture() {
    if (!file_.open())
        qFatal("cannot create a file for standard output");
    // Text buffered earlier belongs to the old output, so it must leave before the switch.
    std::fflush(stdout);
    saved_fd_ = dup(STDOUT_FILENO);
    dup2(static_cast<int>(file_.handle()), STDOUT_FILENO);
}

StdoutCapture::~StdoutCapture() {
    restore();
}

void StdoutCapture::restore() {
    // Lets the destructor run after take() without restoring twice.
    if (saved_fd_ < 0)
        return;
    std::fflush(stdout);
    dup2(saved_fd_, STDOUT_FILENO);
    close(saved_fd_);
    saved_fd_ = -1;
}

QString StdoutCapture::take() {
    restore();
    QFile reader(file_.fileName());
    if (!reader.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(reader.readAll());
}
