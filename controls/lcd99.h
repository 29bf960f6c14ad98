// TLCD99: a seven-segment display that shows a short text right-aligned in DigitNum cells.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

class TLCD99 : public QWidget {
    Q_OBJECT
public:
    explicit TLCD99(QWidget *parent = nullptr);

    // Which output the display belongs to.
    int Tag() const { return FTag; }
    void setTag(int tag) { FTag = tag; }

    QColor Color() const { return FColor; }
    void setColor(const QColor &color);
    QColor OnColor() const { return FOnColor; }
    void setOnColor(const QColor &color);
    QColor OffColor() const { return FOffColor; }
    void setOffColor(const QColor &color);
    int DigitNum() const { return FDigitNum; }
    void setDigitNum(int count);
    int SegmentSize() const { return FSegmentSize; }
    void setSegmentSize(int size);
    int GapX() const { return FGapX; }
    void setGapX(int gap);
    int GapY() const { return FGapY; }
    void setGapY(int gap);
    int DigitSpacing() const { return FDigitSpacing; }
    void setDigitSpacing(int spacing);
    // Kept for the form's sake; no decimal-point segment is drawn.
    bool DotDisplay() const { return FDotDisplay; }
    void setDotDisplay(bool on) { FDotDisplay = on; }
    bool DoubleBuffer() const { return FDoubleBuffer; }
    void setDoubleBuffer(bool on) { FDoubleBuffer = on; }

    QString Value() const { return FValue; }
    void setValue(const QString &value);

    // Upper-cased (A to Z only); empty when any character is not a digit, a blank, "-", ".",
    // a letter or ":"; one trailing "." dropped.
    static QString NormalizeValue(const QString &value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Paint(QPainter &painter) const;
    template <typename T> void Store(T &field, const T &value);

    int FTag = 0;
    QColor FColor = Qt::black;
    QColor FOnColor = Qt::green;
    QColor FOffColor = Qt::black;
    int FDigitNum = 4;
    int FSegmentSize = 2;
    int FGapX = 2;
    int FGapY = 2;
    int FDigitSpacing = 5;
    bool FDotDisplay = false;
    bool FDoubleBuffer = true;
    QString FValue;
};
