// Edit boxes for one number of an address: digits only, a fixed number of characters, and the
// clamp rule applied when the box loses the focus.
#pragma once

#include <QLineEdit>

class TOctetEdit : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kDecimalChars = 3; // one IPv4 octet
    static constexpr int kHexChars = 2;     // one MAC byte
    // With clamp, leaving the box normalises it to 0 ... 255.
    explicit TOctetEdit(QWidget *parent, int maxChars = kDecimalChars, bool clamp = true);

protected:
    void focusOutEvent(QFocusEvent *event) override;

private:
    bool FClamp;
};

// Empty or not above 0 gives "0"; above 254 gives "255".
void ClampOctetEdit(QLineEdit *box);
