#pragma once

#include <QString>

class TranslationManager;

// Numbers as the window's language writes them, whatever the system locale: "1.50 MB" and
// "4.57 Mbps" in English, "1,50 Mo" and "4,57 Mbps" in French. Only for reading: numbers that
// the program parses back or writes to files keep a decimal point.

// value with exactly `decimals` digits after the language's decimal separator.
QString decimal_text(const TranslationManager& tr, double value, int decimals);

// A size in bytes in B, KB, MB, GB or TB, with two decimals.
QString size_text(const TranslationManager& tr, double size_bytes);

// A bitrate in bits per second, in kbps or Mbps.
QString bitrate_text(const TranslationManager& tr, double bitrate_bps);
