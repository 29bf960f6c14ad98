// What the panel shows, read in the browser that has it open: shared by the panel's tests.
#pragma once

#include "webdriver.h"

namespace WebTest {

// Whether output `output`'s button for input `input` shows as the chosen one.
inline bool PanelPressed(TBrowser &browser, int output, int input)
{
    return browser
               .Run(QStringLiteral("const b = document.getElementById('x-o%1-i%2');"
                                   "return b ? b.getAttribute('aria-pressed') : null;")
                        .arg(output)
                        .arg(input))
               .toString() == QStringLiteral("true");
}

// "online", "offline" or "unreachable", as the link line says.
inline QString PanelLink(TBrowser &browser)
{
    return browser.Run(QStringLiteral("return document.getElementById('link').dataset.link;"))
        .toString();
}

} // namespace WebTest
