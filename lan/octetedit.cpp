#include "octetedit.h"

#include "lantext.h"

#include <QRegularExpressionValidator>

TOctetEdit::TOctetEdit(QWidget *parent, int maxChars, bool clamp) : QLineEdit(parent), FClamp(clamp)
{
    setMaxLength(maxChars);
    // Typed and pasted text alike: decimal digits for addresses, hexadecimal digits for a MAC.
    const QString pattern =
        clamp ? QStringLiteral("[0-9]{0,%1}") : QStringLiteral("[0-9A-Fa-f]{0,%1}");
    setValidator(new QRegularExpressionValidator(QRegularExpression(pattern.arg(maxChars)), this));
}

void TOctetEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (FClamp)
        ClampOctetEdit(this);
}

void ClampOctetEdit(QLineEdit *box)
{
    box->setText(ClampOctet(box->text()));
}
