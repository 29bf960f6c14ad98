// A short reading of an EDID for the operator: who made the display, what it calls itself and
// what it prefers. Informative only: whether a record is accepted is decided by edidrecord.h.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

struct TEdidTiming {
    int width = 0;
    int height = 0;         // frame lines (both fields of an interlaced mode)
    double refreshHz = 0.0; // frames per second; fields per second when interlaced
    double pixelClockMHz = 0.0;
    bool interlaced = false;
};

struct TEdidAudioFormat {
    int code = 0; // CTA audio format code (1 = LPCM ...)
    int maxChannels = 0;
};

struct TEdidSummary {
    bool decoded = false;
    QString problem;      // why it could not be decoded
    QString manufacturer; // three-letter PNP id
    uint16_t productCode = 0;
    QString productName; // display product name descriptor, if any
    QString serial;      // serial string descriptor, else the serial number, else empty
    bool hasPreferredTiming = false;
    TEdidTiming preferred;  // detailed timing descriptor 1
    int extensionCount = 0; // byte 126
    bool hasCtaExtension = false;
    bool basicAudio = false;
    bool audioDataBlock = false;
    QList<TEdidAudioFormat> audioFormats;
    bool baseChecksumOk = false;
};

// Decodes the base block and, when present in `bytes`, the first CTA-861 extension.
// Any length is safe; fewer than 128 bytes or a wrong header cannot be decoded.
TEdidSummary DecodeEdid(const QByteArray &bytes);
// "1920x1080 @ 60.000 Hz" ("1920x1080i @ 50.000 Hz" when interlaced).
QString EdidTimingText(const TEdidTiming &timing);
QString EdidAudioFormatName(int code);
// A few lines for the side of the grid.
QString EdidSummaryText(const TEdidSummary &summary);
