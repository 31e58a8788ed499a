#pragma once

#include <QByteArray>
#include <QImage>
#include <QImageIOHandler>
#include <QString>

// Phones and cameras record how a picture must be turned to stand upright in an EXIF Orientation
// tag instead of turning the pixels. Qt's JPEG reader applies that tag itself; PNG (eXIf chunk)
// and WebP (EXIF chunk) carry it too, and Qt's readers for them leave it alone.

// The turn asked for by the EXIF orientation of the PNG or WebP file at `path` (`format` as
// QImageReader names it); none for other formats, for a file without the tag and for a tag that
// cannot be read.
QImageIOHandler::Transformations embedded_orientation(const QString& path,
                                                      const QByteArray& format);

// Turns `image` as `transformation` asks; mirrors in place.
void apply_orientation(QImage& image, QImageIOHandler::Transformations transformation);
