// TProgressGauge: a horizontal bar that fills from the left, with a caption and percentage
// drawn over it: in the font colour over the empty part and in BackColor over the filled part.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>
#include <QWidget>
#include <optional>

class TDialogs;

enum class TGaugeOutline { ol3D = 0, olFLAT = 1 };
enum class TGaugeTxtAlign { taLeft = 0, taCenter = 1, taRight = 2 };

class TProgressGauge : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDefaultWidth = 300;
    static constexpr int kDefaultHeight = 24;

    explicit TProgressGauge(QWidget *parent = nullptr);

    // Refused values are reported as error boxes through this; without it they are only refused.
    void setDialogs(TDialogs *dialogs) { FDialogs = dialogs; }

    TGaugeOutline OutLine() const { return FOutLine; }
    void setOutLine(TGaugeOutline outline);
    bool Transparent() const { return FTransparent; }
    void setTransparent(bool transparent);
    QString Caption() const { return FCaption; }
    void setCaption(const QString &caption);
    TGaugeTxtAlign TxtAlign() const { return FTxtAlign; }
    void setTxtAlign(TGaugeTxtAlign align);
    bool ShowText() const { return FShowText; }
    void setShowText(bool show);
    bool ShowPercent() const { return FShowPercent; }
    void setShowPercent(bool show);
    QColor FrontColor() const { return FFrontColor; }
    void setFrontColor(const QColor &color);
    QColor BackColor() const { return FBackColor; }
    void setBackColor(const QColor &color);
    QColor BorderColor() const { return FBorderColor; }
    void setBorderColor(const QColor &color);
    QColor Frame3DTopColor() const { return FFrame3DTopColor; }
    void setFrame3DTopColor(const QColor &color);
    QColor Frame3DBottomColor() const { return FFrame3DBottomColor; }
    void setFrame3DBottomColor(const QColor &color);

    // Each returns false when the value is refused (and not stored).
    int Progress() const { return FProgress; }
    bool setProgress(int value);
    int MinValue() const { return FMinValue; }
    bool setMinValue(int value);
    int MaxValue() const { return FMaxValue; }
    bool setMaxValue(int value);

    // Why a value is refused, or nothing when it is accepted.
    static std::optional<QString> ProgressRefusal(int value, int minValue, int maxValue);
    static std::optional<QString> MinValueRefusal(int value, int maxValue);
    static std::optional<QString> MaxValueRefusal(int value, int minValue);

    // Drawing arithmetic. Bar and percentage count from MinValue, so a range that does not
    // start at 0 still ends at a full bar and 100%.
    static QRect InnerRect(const QRect &client);
    static int BarWidth(int innerWidth, int progress, int minValue, int maxValue);
    static int Percent(int progress, int minValue, int maxValue);
    static QString Text(const QString &caption, bool showPercent, int percent);
    static QRect BarRect(const QRect &inner, int barWidth);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Paint(QPainter &painter) const;
    bool Refuse(const QString &message);
    template <typename T> void Store(T &field, const T &value);

    TDialogs *FDialogs = nullptr;
    TGaugeOutline FOutLine = TGaugeOutline::olFLAT;
    bool FTransparent = false;
    QString FCaption;
    TGaugeTxtAlign FTxtAlign = TGaugeTxtAlign::taCenter;
    bool FShowText = true;
    bool FShowPercent = true;
    int FProgress = 0;
    QColor FFrontColor = Qt::black;
    QColor FBackColor = Qt::white;
    QColor FBorderColor = Qt::black;
    QColor FFrame3DTopColor;
    QColor FFrame3DBottomColor = Qt::white;
    int FMinValue = 0;
    int FMaxValue = 100;
};
