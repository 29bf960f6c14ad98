// The routing view against a simulated matrix: single routing, previous and next, the popup
// menu's runs and how a failure ends them, the routing read, and the note and tag popup that
// follow the pointer.
#include "fixedtags.h"
#include "lcd99.h"
#include "routingbutton.h"
#include "routingview.h"
#include "scripteddialogs.h"
#include "showinoutinfo.h"
#include "simhost.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <array>

namespace {
using Route = QPair<int, int>; // (input, output)
using Routes = QList<Route>;
} // namespace

// Runs a bare routing view, without the settings tab, on a fresh simulator host for every test.
class TestRoutingView : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void clickRoutesAndShowsAtOnce();
    void stepButtonsWrapAround_data();
    void stepButtonsWrapAround();
    void refusedOrFailedRoutingRestoresTheBox_data();
    void refusedOrFailedRoutingRestoresTheBox();

    void menuRuns_data();
    void menuRuns();
    void runStopsAtTheFirstFailure();
    void rightClickOpensTheMenuOnThatButton();

    void readShowsEveryOutput();
    void readReplyOutsideOneToEightKeepsTheBox_data();
    void readReplyOutsideOneToEightKeepsTheBox();
    void failedReadStopsTheRead();

    void noteNamesThePorts_data();
    void noteNamesThePorts();
    void popupShowsOnlyWithATagAndTheOption_data();
    void popupShowsOnlyWithATagAndTheOption();
    void popupListsAllSixteenPorts();
    void pointerElsewhereResetsNoteAndClosesPopup();

private:
    // The box of output k as the operator sees it: the digit and the button that is down.
    void VerifyBox(int k, int input) const;
    // Brings the matrix and the view to this routing through the routing read.
    void Start(const std::array<int, 8> &routes);
    // Calls the view's pointer-move handler directly, making input m of output k the hovered
    // button that the popup menu's actions start from.
    void Hover(int k, int m) { FView->sbSetInputMouseMove(FView->FindInputButton(k, m), QPoint()); }

    std::unique_ptr<TScriptedDialogs> FDialogs;
    std::unique_ptr<TSimHost> FHost;
    TFixedTags FTags;
    std::unique_ptr<TfrmShowInOutInfo> FInfo;
    // The view holds references to the session, flags, tags and popup, so it is built last and
    // destroyed first.
    std::unique_ptr<TRoutingView> FView;
};

void TestRoutingView::init()
{
    const QString tag = QString::fromLatin1(QTest::currentDataTag());
    FDialogs = std::make_unique<TScriptedDialogs>();
    FHost = std::make_unique<TSimHost>(*FDialogs);
    FTags = TFixedTags{};
    FInfo = std::make_unique<TfrmShowInOutInfo>();
    FView = std::make_unique<TRoutingView>(FHost->session(), FHost->flags, FTags, *FInfo);
    FView->show();
    // Waits until the window is on screen, since several tests move the real pointer over it.
    QVERIFY(QTest::qWaitForWindowExposed(FView.get()));
}

void TestRoutingView::cleanup()
{
    FView.reset();
    FInfo.reset();
    FHost.reset();
    FDialogs.reset();
}

// The group of output k's first input button is shared by all its input buttons; it must be
// exclusive, with exactly the given input's button down.
void TestRoutingView::VerifyBox(int k, int input) const
{
    QCOMPARE(FView->FindOutputLed(k)->Value(), QString::number(input));
    auto *group = FView->FindInputButton(k, 1)->group();
    QVERIFY(group->exclusive());
    QCOMPARE(group->checkedButton(), FView->FindInputButton(k, input));
}

void TestRoutingView::Start(const std::array<int, 8> &routes)
{
    for (int k = 1; k <= 8; ++k)
        FHost->sim->setRoute(k, routes[size_t(k - 1)]);
    // The view learns the routing only by reading it; until then every box shows 8.
    FView->ReadRouting();
    for (int k = 1; k <= 8; ++k)
        VerifyBox(k, routes[size_t(k - 1)]);
    // Clears frames and notices so each test's checks see only its own commands.
    FHost->ClearReceived();
    FHost->notices().clear();
}

void TestRoutingView::clickRoutesAndShowsAtOnce()
{
    for (int k = 1; k <= 8; ++k)
        VerifyBox(k, 8); // until the first read
    TRoutingButton *button = FView->FindInputButton(5, 3);
    QString shownDuringCommand;
    // The digit must change before the reply is in, so the operator sees it at once: look at
    // it when the matrix receives the command.
    connect(FHost->sim.get(), &mxsim::Simulator::itemReceived, FView.get(),
            [&] { shownDuringCommand = FView->FindOutputLed(5)->Value(); });

    QTest::mouseClick(button, Qt::LeftButton);

    // itemReceived fires when the simulator gets the command, before any reply, so this is the
    // digit the view showed while waiting.
    QCOMPARE(shownDuringCommand, QStringLiteral("3"));
    QCOMPARE(FHost->Routes(), Routes({{3, 5}}));
    // One progress text for the single command; "Done" is filtered out of activities() and is left
    // on the panel afterwards.
    QCOMPARE(FHost->activities(), QStringList({"Setting..."}));
    QCOMPARE(FHost->panels()[spActivity], QStringLiteral("Done"));
    VerifyBox(5, 3);
    // Index 4 is output 5.
    QCOMPARE(FHost->sim->state().routes[4], uint8_t(3));
}

// Step buttons 5 and 6 are output 3's previous and next; next after 8 wraps to 1 and previous
// before 1 wraps to 8.
void TestRoutingView::stepButtonsWrapAround_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<bool>("previous");
    QTest::addColumn<int>("routed");

    QTest::newRow("next on 8") << 8 << false << 1;
    QTest::newRow("previous on 1") << 1 << true << 8;
    QTest::newRow("next on 4") << 4 << false << 5;
    QTest::newRow("previous on 4") << 4 << true << 3;
}

void TestRoutingView::stepButtonsWrapAround()
{
    QFETCH(int, shown);
    QFETCH(bool, previous);
    QFETCH(int, routed);
    // Only output 3 varies; outputs 2 and 4 show that the neighbours are untouched.
    Start({1, 2, shown, 4, 5, 6, 7, 8});

    QTest::mouseClick(FView->FindStepButton(previous ? 5 : 6), Qt::LeftButton);

    QCOMPARE(FHost->Routes(), Routes({{routed, 3}}));
    VerifyBox(3, routed);
    VerifyBox(2, 2);
    VerifyBox(4, 4);
}

// Four ways a click fails: refused by the session before sending (matrix off, another command
// running), or sent and lost (refused each time, no reply). framesSent counts the routing commands
// the matrix received.
void TestRoutingView::refusedOrFailedRoutingRestoresTheBox_data()
{
    QTest::addColumn<QString>("cause");
    QTest::addColumn<int>("framesSent");
    QTest::newRow("matrix off") << "off" << 0;
    QTest::newRow("another command runs") << "busy" << 0;
    QTest::newRow("matrix refuses five times") << "refused" << 5;
    QTest::newRow("no reply") << "dropped" << 5;
}

void TestRoutingView::refusedOrFailedRoutingRestoresTheBox()
{
    QFETCH(QString, cause);
    QFETCH(int, framesSent);
    Start({1, 2, 3, 4, 5, 6, 7, 8});
    // SetPower makes the session learn the matrix is off; CommandIdle false stands for another
    // command running.
    if (cause == QLatin1String("off"))
        QVERIFY(FHost->SetPower(false));
    else if (cause == QLatin1String("busy"))
        FHost->flags.CommandIdle = false;
    else
        FHost->sim->addFault(cause == QLatin1String("refused") ? QStringLiteral("02:03=status:FF")
                                                               : QStringLiteral("02:03=drop"));
    // Cleared here so the check after the click proves the click itself set it.
    FHost->flags.RouteFailed = false;

    QTest::mouseClick(FView->FindInputButton(6, 2), Qt::LeftButton);

    // Output 6 showed 6; after clicking input 2 the box must be back on 6.
    VerifyBox(6, 6);
    QVERIFY(FHost->flags.RouteFailed);
    // Five attempts for a refused or dropped command; the host's 1 ms timings keep each dropped
    // attempt to about half a second.
    QCOMPARE(FHost->Routes().size(), framesSent);
    // Only the power-off case shows a box; the busy case shows a notice instead.
    if (cause == QLatin1String("off"))
        QCOMPARE(FDialogs->texts(), QStringList({kPowerOffText}));
    else
        QVERIFY(FDialogs->texts().isEmpty());
    if (cause == QLatin1String("busy"))
        QCOMPARE(FHost->notices(), QStringList({kBusyText}));
}

// Counting runs start at the hovered output and stop at output 8: "7 Outputs" on output 4 sends
// outputs 4 to 8, five commands. "Port to Port" routes each output to its own input whatever was
// hovered.
void TestRoutingView::menuRuns_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("output");
    QTest::addColumn<int>("input");
    QTest::addColumn<Routes>("sent");

    QTest::newRow("All Outputs from output 5, input 3")
        << "All Outputs" << 5 << 3
        << Routes{{3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {3, 7}, {3, 8}};
    QTest::newRow("7 Outputs on output 4")
        << "7 Outputs" << 4 << 2 << Routes{{2, 4}, {2, 5}, {2, 6}, {2, 7}, {2, 8}};
    QTest::newRow("3 Outputs on output 7") << "3 Outputs" << 7 << 6 << Routes{{6, 7}, {6, 8}};
    QTest::newRow("1 Output") << "1 Output" << 2 << 5 << Routes{{5, 2}};
    QTest::newRow("2 Outputs on output 1") << "2 Outputs" << 1 << 8 << Routes{{8, 1}, {8, 2}};
    QTest::newRow("Port to Port from output 6, input 2")
        << "Port to Port" << 6 << 2
        << Routes{{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}};
}

void TestRoutingView::menuRuns()
{
    QFETCH(QString, item);
    QFETCH(int, output);
    QFETCH(int, input);
    QFETCH(Routes, sent);
    const std::array<int, 8> before{8, 7, 6, 5, 4, 3, 2, 1};
    Start(before);

    Hover(output, input);
    QAction *action = nullptr;
    for (QAction *a : FView->PopupMenu()->actions())
        if (a->text() == item)
            action = a;
    QVERIFY(action);
    action->trigger();

    QCOMPARE(FHost->Routes(), sent);
    QVERIFY(!FHost->flags.RouteFailed);
    // Start from the earlier routing and overwrite each output the run sent; "3 Outputs" on output
    // 7 with input 6 gives {8,7,6,5,4,3,6,6}.
    std::array<int, 8> expected = before;
    for (const Route &r : sent)
        expected[size_t(r.second - 1)] = r.first;
    for (int k = 1; k <= 8; ++k) {
        VerifyBox(k, expected[size_t(k - 1)]);
        QCOMPARE(int(FHost->sim->state().routes[size_t(k - 1)]), expected[size_t(k - 1)]);
    }
}

void TestRoutingView::runStopsAtTheFirstFailure()
{
    Start({1, 2, 3, 4, 5, 6, 7, 8});
    // Every attempt of the third routing command is refused.
    FHost->sim->addFault(QStringLiteral("02:03@3-7=status:FF"));

    Hover(5, 6);
    // Calls the menu handler directly with the all-outputs item instead of triggering the action.
    FView->mnuAllOutputsClick(TRoutingView::kAllOutputsItem);

    // Outputs 1 and 2 once each, output 3 five times; outputs 4 to 8 are never sent.
    QCOMPARE(FHost->Routes(), Routes({{6, 1}, {6, 2}, {6, 3}, {6, 3}, {6, 3}, {6, 3}, {6, 3}}));
    QVERIFY(FHost->flags.RouteFailed);
    VerifyBox(1, 6);
    VerifyBox(2, 6);
    // Output 3 keeps 3, what it showed before the failure.
    VerifyBox(3, 3);
    for (int k = 4; k <= 8; ++k)
        VerifyBox(k, k);
}

void TestRoutingView::rightClickOpensTheMenuOnThatButton()
{
    Start({1, 2, 3, 4, 5, 6, 7, 8});
    QMenu *menu = FView->PopupMenu();
    QStringList items;
    // Separators are listed as "-" so the menu's order is checked in one comparison.
    for (QAction *a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(items,
             QStringList({"All Outputs", "-", "1 Output", "2 Outputs", "3 Outputs", "4 Outputs",
                          "5 Outputs", "6 Outputs", "7 Outputs", "Port to Port"}));

    TRoutingButton *button = FView->FindInputButton(7, 4);
    const QPoint centre = button->rect().center();
    // A context-menu event sent straight to the button, as a right click delivers it.
    QContextMenuEvent rightClick(QContextMenuEvent::Mouse, centre, button->mapToGlobal(centre));
    QApplication::sendEvent(button, &rightClick);
    QVERIFY(menu->isVisible());
    // The right-clicked button becomes the hovered one, so the menu acts on output 7, input 4.
    QCOMPARE(FView->HoveredInputButton(), button);
    // Index 3 counts the separator at index 1.
    menu->actions().at(3)->trigger(); // "2 Outputs"
    // Closes the menu the event left open.
    menu->hide();

    // "2 Outputs" from output 7 covers outputs 7 and 8.
    QCOMPARE(FHost->Routes(), Routes({{4, 7}, {4, 8}}));
}

void TestRoutingView::readShowsEveryOutput()
{
    const std::array<int, 8> routes{3, 1, 4, 1, 5, 2, 6, 5};
    for (int k = 1; k <= 8; ++k)
        FHost->sim->setRoute(k, routes[size_t(k - 1)]);

    FView->ReadRouting();

    // One read per output, in order.
    QCOMPARE(FHost->Reads(), QList<int>({1, 2, 3, 4, 5, 6, 7, 8}));
    // Each progress text names the output being read.
    QCOMPARE(FHost->activities().first(), QStringLiteral("Getting Output1 ..."));
    QCOMPARE(FHost->activities().last(), QStringLiteral("Getting Output8 ..."));
    for (int k = 1; k <= 8; ++k)
        VerifyBox(k, routes[size_t(k - 1)]);
    QVERIFY(FHost->notices().isEmpty());
}

void TestRoutingView::readReplyOutsideOneToEightKeepsTheBox_data()
{
    QTest::addColumn<QString>("byte6");
    QTest::addColumn<QString>("notice");
    // Each row replaces byte 6 of the reply to output 3's read with the given hex value; the
    // notice shows it in decimal.
    QTest::newRow("12") << "0C"
                        << "Output3 reports input 12";
    QTest::newRow("0") << "00"
                       << "Output3 reports input 0";
    QTest::newRow("255") << "FF"
                         << "Output3 reports input 255";
}

void TestRoutingView::readReplyOutsideOneToEightKeepsTheBox()
{
    QFETCH(QString, byte6);
    QFETCH(QString, notice);
    // Output 3 starts on 7 so that keeping its old digit is told apart from taking the new
    // routing, 2.
    Start({1, 2, 7, 4, 5, 6, 7, 8});
    for (int k = 1; k <= 8; ++k)
        FHost->sim->setRoute(k, 2);
    FHost->sim->addFault(QStringLiteral("02:01@3=byte:6:") + byte6);

    FView->ReadRouting();

    VerifyBox(3, 7);
    // The read goes on past output 3.
    for (int k : {1, 2, 4, 5, 6, 7, 8})
        VerifyBox(k, 2);
    QCOMPARE(FHost->panels()[spNotice], notice);
}

void TestRoutingView::failedReadStopsTheRead()
{
    // No Start, so the view still shows the unread 8 everywhere.
    for (int k = 1; k <= 8; ++k)
        FHost->sim->setRoute(k, 4);
    // Every read from the fourth on is refused.
    FHost->sim->addFault(QStringLiteral("02:01@4+=status:FF"));

    FView->ReadRouting();

    // Output 4 is tried five times; outputs 5 to 8 are never read.
    QCOMPARE(FHost->Reads(), QList<int>({1, 2, 3, 4, 4, 4, 4, 4}));
    for (int k = 1; k <= 3; ++k)
        VerifyBox(k, 4);
    // Outputs never read keep 8.
    for (int k = 4; k <= 8; ++k)
        VerifyBox(k, 8);
}

void TestRoutingView::noteNamesThePorts_data()
{
    QTest::addColumn<bool>("tagged");
    QTest::addColumn<bool>("stepButton");
    QTest::addColumn<QString>("note");

    // The step button names the input its output shows, 7 after Start, not the one it would route
    // to.
    QTest::newRow("input button, tags") << true << false << "Output3 - [TV] from Input5 - [DVD]";
    QTest::newRow("input button, no tags") << false << false << "Output3 from Input5";
    QTest::newRow("next button names the shown input, tags")
        << true << true << "Output3 - [TV] from Input7 - [Player]";
    QTest::newRow("next button, no tags") << false << true << "Output3 from Input7";
}

void TestRoutingView::noteNamesThePorts()
{
    QFETCH(bool, tagged);
    QFETCH(bool, stepButton);
    QFETCH(QString, note);
    Start({1, 2, 7, 4, 5, 6, 7, 8});
    // Tags are indexed from 0: outputs[2] is output 3, inputs[4] input 5 and inputs[6] input 7.
    if (tagged) {
        FTags.outputs[2] = QStringLiteral("TV");
        FTags.inputs[4] = QStringLiteral("DVD");
        FTags.inputs[6] = QStringLiteral("Player");
    }
    // The note's text while no button is hovered.
    QCOMPARE(FView->Note()->text(), QStringLiteral("Output from Input"));

    // Real pointer moves, as the operator makes them: from the note line onto the button.
    TRoutingButton *button = stepButton ? FView->FindStepButton(6) : FView->FindInputButton(3, 5);
    // Moving onto the note first makes the move onto the button a change the view sees.
    QTest::mouseMove(FView->Note());
    QTest::mouseMove(button);

    // Waits because the text follows pointer events.
    QTRY_COMPARE(FView->Note()->text(), note);
    QCOMPARE(FView->HoveredInputButton(), button);
}

void TestRoutingView::popupShowsOnlyWithATagAndTheOption_data()
{
    QTest::addColumn<bool>("tagged");
    QTest::addColumn<bool>("option");
    QTest::addColumn<bool>("stepButton");
    QTest::addColumn<bool>("shown");

    // The popup needs some tag, the option and an input button; a step button never opens it. The
    // tag is on output 8, not on the hovered port.
    QTest::newRow("tag and option") << true << true << false << true;
    QTest::newRow("no tag") << false << true << false << false;
    QTest::newRow("option off") << true << false << false << false;
    QTest::newRow("previous button") << true << true << true << false;
}

void TestRoutingView::popupShowsOnlyWithATagAndTheOption()
{
    QFETCH(bool, tagged);
    QFETCH(bool, option);
    QFETCH(bool, stepButton);
    QFETCH(bool, shown);
    if (tagged)
        FTags.outputs[7] = QStringLiteral("Wall");
    FView->SetDisplayTag(option);

    TRoutingButton *button = stepButton ? FView->FindStepButton(3) : FView->FindInputButton(2, 6);
    const QPoint pointer(300, 200);
    FView->sbSetInputMouseMove(button, pointer);

    QCOMPARE(FInfo->isVisible(), shown);
    if (shown) {
        // Opens 28 pixels below the pointer and keeps that offset as the pointer moves.
        QCOMPARE(FInfo->pos(), pointer + QPoint(0, 28));
        QVERIFY(FInfo->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(FInfo->windowFlags().testFlag(Qt::FramelessWindowHint));
        // The popup follows the pointer over the button.
        FView->sbSetInputMouseMove(button, pointer + QPoint(5, 3));
        QCOMPARE(FInfo->pos(), pointer + QPoint(5, 31));
    }
    // The note is written in every row, popup or not.
    QVERIFY(!FView->Note()->text().isEmpty());
}

void TestRoutingView::popupListsAllSixteenPorts()
{
    FTags.outputs[1] = QStringLiteral("Projector in the long hall");
    FTags.inputs[0] = QStringLiteral("DVD");
    QVERIFY(FView->BuildPortInfo());

    // Lines list outputs 1 to 8 then inputs 1 to 8, joined by CRLF; untagged ports read "No tag".
    const QStringList lines = FInfo->InfoLabel()->text().split(QStringLiteral("\r\n"));
    QCOMPARE(lines.size(), 16);
    QCOMPARE(lines.at(0), QStringLiteral("Output1 - No tag"));
    QCOMPARE(lines.at(1), QStringLiteral("Output2 - [Projector in the long hall]"));
    QCOMPARE(lines.at(8), QStringLiteral("Input1 - [DVD]"));
    QCOMPARE(lines.at(15), QStringLiteral("Input8 - No tag"));
    const QFontMetrics metrics(FInfo->InfoLabel()->font());
    QVERIFY(FInfo->InfoLabel()->font().bold());
    // As wide as the longest line, the long output-2 tag, plus 10, and as tall as sixteen lines
    // plus 10.
    QCOMPARE(FInfo->width(), metrics.horizontalAdvance(lines.at(1)) + 10);
    QCOMPARE(FInfo->height(), 16 * metrics.lineSpacing() + 10);

    FTags = TFixedTags{};
    // With no tag anywhere BuildPortInfo reports false.
    QVERIFY(!FView->BuildPortInfo());
}

// Three ways to close the popup: the pointer onto a bare part of the box, pmPopup, and a click on
// the popup itself.
void TestRoutingView::pointerElsewhereResetsNoteAndClosesPopup()
{
    FTags.inputs[3] = QStringLiteral("DVD");
    FView->SetDisplayTag(true);

    FView->sbSetInputMouseMove(FView->FindInputButton(4, 4), QPoint(10, 10));
    QVERIFY(FInfo->isVisible());
    // Off the button onto a bare part of its box.
    QTest::mouseMove(FView->FindInputButton(4, 4));
    QTest::mouseMove(FView->OutputBox(4), QPoint(100, 195));
    // The note resets through pointer events, so the check waits for it.
    QTRY_COMPARE(FView->Note()->text(), QStringLiteral("Output from Input"));
    QVERIFY(!FInfo->isVisible());

    FView->sbSetInputMouseMove(FView->FindInputButton(4, 4), QPoint(10, 10));
    QVERIFY(FInfo->isVisible());
    FView->pmPopup();
    QVERIFY(!FInfo->isVisible());

    FView->sbSetInputMouseMove(FView->FindInputButton(4, 4), QPoint(10, 10));
    QTest::mouseClick(FInfo.get(), Qt::LeftButton);
    QVERIFY(!FInfo->isVisible());
}

QTEST_MAIN(TestRoutingView)
#include "tst_routingview.moc"
