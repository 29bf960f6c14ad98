// The program's window, offscreen, for a test that kills it: it starts in the folder it is given,
// says "shown" once its first save is done, and on a line on its standard input edits preset 3
// (named "Killed mid-show", every output from input 4) and sets the "Display tag" option the
// way an operator does, says "edited", and then waits to be killed.
#include "dialogtesting.h"
#include "form1.h"
#include "generaltab.h"
#include "presetspanel.h"
#include "presettingedit.h"
#include "scripteddialogs.h"
#include "settingtab.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTableWidget>

#include <cstdio>
#include <unistd.h>

namespace {
constexpr int kPresetRow = 2;
constexpr int kAllFromInput4 = 4; // after "Select Input"

void Say(const char *word)
{
    std::printf("%s\n", word);
    std::fflush(stdout);
}

void EditAsAnOperator(TForm1 &form)
{
    auto *setting = static_cast<TSettingTab *>(form.Tab(TForm1::TTab::Setting));
    TPresetsPanel *presets = setting->Presets();
    auto *editor = form.findChild<TfrmPreSettingEdit *>();
    presets->List()->selectRow(kPresetRow);
    WhenShown(*editor, [editor] {
        editor->findChild<QLineEdit *>(QStringLiteral("leSettingName"))
            ->setText(QStringLiteral("Killed mid-show"));
        editor->findChild<QComboBox *>(QStringLiteral("cbFromDeviceOfAllOutput"))
            ->setCurrentIndex(kAllFromInput4);
        editor->OKButton()->click();
    });
    presets->btnPreEditClick();
    form.General().cbDisplayTag->click();
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    TScriptedDialogs dialogs;
    TForm1 form(dialogs, QString::fromLocal8Bit(argv[1]));
    form.show();
    Say("shown");

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &form, [&form, &input] {
        input.setEnabled(false);
        EditAsAnOperator(form);
        Say("edited");
    });
    return app.exec();
}
