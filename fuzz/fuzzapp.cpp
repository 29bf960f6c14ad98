// Start-up shared by every fuzz target: an application object, as the controller's sockets and
// timers expect one, and silence for Qt's warnings, which would otherwise cost more than the
// input they describe.
#include <QCoreApplication>
#include <QtGlobal>

namespace {
void DropMessage(QtMsgType type, const QMessageLogContext &, const QString &)
{
    // A fatal message aborts on its own; it must still reach the fuzzer as a crash.
    if (type == QtFatalMsg)
        abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Qt may take options out of the list it is given; the fuzzer's own must stay untouched.
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argc > 0) ? (*argv)[0] : nullptr, nullptr};
    qInstallMessageHandler(DropMessage);
    static QCoreApplication app(qtArgc, qtArgv);
    return 0;
}
