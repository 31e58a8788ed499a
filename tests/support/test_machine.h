#pragma once

#include "core/hardware.h"

#include <QString>
#include <QStringList>

// A machine of the tests' choosing for hardware detection: no real adapter, core count or
// encoder decides what a test sees.

// The software encoders every fake ffmpeg below lists.
inline const QStringList kSoftwareEncoders = {"libx264", "libx265", "libvpx-vp9", "mpeg4"};

// How long the tests let one detection command run: a busy machine under a sanitizer, or Wine,
// can take seconds to start even the real ffmpeg, which would then look hung.
constexpr int kPatientDetectionMs = 60000;

// A machine with the given adapters, 4 cores and 8 threads (8 logical processors), a "Test CPU", on
// Linux, running `ffmpeg` for its encoder checks within kPatientDetectionMs each.
HardwareFacilities test_machine(const QStringList& adapters, const QString& ffmpeg);

// Writes a fake ffmpeg into `dir` that lists the software encoders and `listed`, opens only the
// encoders in `working`, and appends each invocation's arguments to dir/calls.log; returns its
// path.
QString write_encoder_ffmpeg(const QString& dir, const QStringList& listed,
                             const QStringList& working);
