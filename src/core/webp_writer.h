#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// How a picture is encoded as WebP through libwebp.
struct WebpSettings {
    bool lossless = false;
    // Lossy: the quality, 0 to 100. Lossless: the effort level of libwebp's lossless presets,
    // 0 (fastest) to 9 (smallest).
    int level = 75;
    // Lossy only: 0 (fastest) to 6 (smallest at the same quality).
    int method = 4;
};

// Where an encoding's time went, in milliseconds: the conversion of the pixels into the
// encoder's picture (to YUV for lossy WebP) and the encoding proper.
struct WebpTiming {
    double import_ms = 0;
    double encode_ms = 0;
};

// Encodes a picture of 32-bit pixels (QImage::Format_RGB32 or Format_ARGB32) into `out`, and
// fills `timing` when given. Returns the encoder's reason when it fails, empty otherwise.
QString encode_webp(const QImage& image, const WebpSettings& settings, QByteArray& out,
                    WebpTiming* timing = nullptr);
