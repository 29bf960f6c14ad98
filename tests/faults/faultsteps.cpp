/*
 * Runs each TStep through the same objects the window uses: its command operation, TEdidOperations
 * on its link, its firmware tab, and a module group on its session. Each run is reduced to a
 * TStepResult by comparing what the operator was shown with the simulator's state afterwards.
 * kSteps is indexed by the TStep value, so its order must follow the enum. TFwPackage::write
 * produces the package file from two generated images. It keeps those plain images so that
 * RunUpgrade can compare them with the parts the simulator stored.
 */
#include "faultsteps.h"

#include "apptexts.h"
#include "comcontrol.h"
#include "edidoperations.h"
#include "form1.h"
#include "frmenteryes.h"
#include "fwpackage.h"
#include "fwupgradetab.h"
#include "messagelog.h"
#include "moduleinfo.h"
#include "tcpmodulegroups.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <array>

namespace {
// Route input 3 to output 5: the simulator starts with output 5 fed by input 5.
constexpr int kRouteInput = 3;
constexpr int kRouteOutput = 5;
constexpr int kReadOutput = 2;
// A display's EDID from another output goes into this input.
constexpr int kEdidSourceOutput = 4;
constexpr int kDownloadInput = 3;
// Three blocks and a short fourth for the staged part, two for the plain one.
constexpr int kMainImageSize = 3 * 256 + 40;
constexpr int kSlaveImageSize = 300;

const QString kUpgradeSucceeded = QStringLiteral("Firmware upgrade successfully!");
const QString kUpgradeSucceededPanel = QStringLiteral("Firmware upgrade successfully");
const QString kRebootFailed = QStringLiteral("System reboot failed");
const QString kModuleOk = QStringLiteral("Query TCP Module ok");
const QString kModuleFailed = QStringLiteral("Query TCP Module failed");

// The entries follow the TStep enum one for one, and StepInfo indexes by the enum value. A new
// step must be inserted at the same position in both, and the array size raised with it.
const std::array<TStepInfo, 11> kSteps{{
    {"command", "02:03", TWire::Tcp},
    {"command-serial", "02:03", TWire::Pty},
    {"edid-read-open", "edid-read", TWire::Tcp},
    {"edid-read-block", "edid-block", TWire::Tcp},
    {"edid-download-open", "edid-dl-open", TWire::Tcp},
    {"edid-download-block", "edid-dl-block", TWire::Tcp},
    {"fw-open", "fw-open", TWire::Tcp},
    {"fw-prepare", "fw-prepare", TWire::Tcp},
    {"fw-block", "fw-block", TWire::Tcp},
    {"fw-alive", "alive", TWire::Tcp},
    // The window offers the module exchange only in COM control mode.
    {"module", "mgmt", TWire::Pty},
}};

// The bytes are deterministic from index and seed. The i >> 8 term matters because i * 7 repeats
// every 256 bytes, so without it the blocks would be identical. With seed 1, byte 0 is 13 and byte
// 256 is (1792 + 13 + 1) & 0xFF = 14.
QByteArray Image(int size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        data[i] = char((i * 7 + seed * 13 + (i >> 8)) & 0xFF);
    return data;
}

// Each part is its header (type, index, two version values, image length) followed by the
// scrambled image. The caller keeps the unscrambled image for later comparison.
QByteArray Part(Fw::TPartType type, uint16_t index, uint16_t v1, uint16_t v2,
                const QByteArray &image)
{
    return TPartHeader::Make(type, index, v1, v2, uint32_t(image.size())).toByteArray() +
           ScrambleImage(image);
}

TStepResult RunCommand(TFaultRig &rig)
{
    TCommandReply reply;
    rig.form().SendPoweredCommand(QStringLiteral("Setting..."),
                                  Cmd::Route(kRouteInput, kRouteOutput), reply);
    TStepResult r;
    r.succeeded = reply.Ok;
    // Routes are zero-based, so output 5 is routes[4]. It starts at 5 and becomes 3 only if the
    // route was carried out.
    r.deviceAgrees = rig.sim().state().routes[kRouteOutput - 1] == kRouteInput;
    r.shown = rig.activity();
    r.claimsDone = r.shown == AppText::Done;
    return r;
}

TStepResult RunEdidRead(TFaultRig &rig)
{
    TForm1 &form = rig.form();
    TEdidOperations ops(form.COMControl(), form.Flags(), form.Session());
    TStepResult r;
    r.succeeded = ops.Read(kReadOutput) == TEdidOutcome::Done;
    r.deviceAgrees = ops.ReadData() == rig.sim().state().displayEdid[kReadOutput - 1];
    r.shown = rig.activity();
    // Any sign of completion counts: the operation's verdict, a "Done" panel, or even one
    // TransferDone notice. A failing case must show none of them.
    r.claimsDone = r.succeeded || r.shown == AppText::Done || rig.transfersDone > 0;
    return r;
}

TStepResult RunEdidDownload(TFaultRig &rig)
{
    TForm1 &form = rig.form();
    const QByteArray record = rig.sim().state().displayEdid[kEdidSourceOutput - 1];
    TEdidOperations ops(form.COMControl(), form.Flags(), form.Session());
    TStepResult r;
    r.succeeded =
        ops.Download(record, {TEdidTargetKind::Input, kDownloadInput}) == TEdidOutcome::Done;
    // The record was copied from output 4's display EDID before the step. Only a finished download
    // makes input 3's memory equal to it.
    r.deviceAgrees = rig.sim().state().inputEdid[kDownloadInput - 1].memory == record;
    r.shown = rig.activity();
    r.claimsDone = r.succeeded || r.shown == AppText::Done || rig.transfersDone > 0;
    return r;
}

bool PartStored(const mxsim::DeviceState &state, const QString &name, const QByteArray &image)
{
    // The first part with the given name decides. It must be complete and byte-identical, and a
    // missing part gives false.
    for (const mxsim::FirmwarePart &part : state.firmwareParts)
        if (part.name() == name)
            return part.complete && part.image == image;
    return false;
}

// The window's own firmware tab: the path in its edit, its Upgrade button, its log.
TStepResult RunUpgrade(TStep step, TFaultRig &rig, const TFwPackage &package)
{
    // If the tab is missing, the result is all false with nothing shown.
    auto *tab = qobject_cast<TFWUpgradeTab *>(rig.form().Tab(TForm1::TTab::FWUpgrade));
    TStepResult r;
    if (!tab)
        return r;
    tab->findChild<QLineEdit *>(QStringLiteral("edtFWFile"))->setText(package.path);
    // The outcome and the log are read as soon as this call returns.
    tab->btnUpgradeClick();
    r.log = tab->Log().Lines();
    r.succeeded = tab->LastOutcome() == TFirmwareUpgrade::TOutcome::Succeeded;
    const mxsim::DeviceState state = rig.sim().state();
    // Both parts must be stored complete, and at least one reboot must have happened.
    r.deviceAgrees = PartStored(state, TFwPackage::kMainName, package.mainImage) &&
                     PartStored(state, TFwPackage::kSlaveName, package.slaveImage) &&
                     state.reboots > 0;
    // An empty log leaves shown empty.
    r.shown = r.log.isEmpty() ? QString() : r.log.last();
    bool partComplete = false;
    // Any part announcing " upgrading complete" counts as something presented as done.
    for (const QString &line : r.log)
        partComplete = partComplete || line.endsWith(QStringLiteral(" upgrading complete"));
    // The staged part declares its blocks complete before its own reboot wait; only a failure in
    // the transfer itself must never see that.
    const bool transferClaim = step != TStep::FwAlive && rig.transfersDone > 0;
    r.claimsDone = r.succeeded || partComplete || transferClaim ||
                   r.log.contains(kUpgradeSucceeded) || rig.activity() == kUpgradeSucceededPanel;
    return r;
}

// The Advanced tab's module group, on the window's link and command operation.
TStepResult RunModuleQuery(TFaultRig &rig)
{
    TForm1 &form = rig.form();
    // The page and TfrmEnterYes exist only for this call; the group is built on them and is
    // destroyed with them on return.
    QWidget page;
    TfrmEnterYes enterYes;
    TTcpModuleGroups groups(form.Session(), enterYes, &page);
    groups.btnQueryTCPModInfoClick();
    TStepResult r;
    r.shown = rig.activity();
    // Success is judged only by the activity panel reading kModuleOk.
    r.succeeded = r.shown == kModuleOk;
    r.deviceAgrees = groups.lblTCPVersion->text() == QStringLiteral("Version: Ver1.5") &&
                     groups.lblTCPIPAddr->text() == QStringLiteral("IP Address: 192.168.0.100");
    // Either label moving away from its caption means the window presented module data as
    // obtained.
    r.claimsDone = r.succeeded || groups.lblTCPVersion->text() != kVersionCaption ||
                   groups.lblTCPIPAddr->text() != kIPAddressCaption;
    return r;
}
} // namespace

const QString TFwPackage::kMainName = QStringLiteral("Part_1.1.2.0");
const QString TFwPackage::kSlaveName = QStringLiteral("Part_2.1.1.3");

bool TFwPackage::write(const QString &folder)
{
    // Different seeds keep the main and slave images apart. Each write regenerates both images and
    // the path.
    mainImage = Image(kMainImageSize, 1);
    slaveImage = Image(kSlaveImageSize, 2);
    // The main part comes first and then the slave part, which is the order the firmware steps
    // upgrade them in.
    const QByteArray bytes = Part(Fw::TPartType::Main, 1, 2, 0, mainImage) +
                             Part(Fw::TPartType::Slave, 1, 1, 3, slaveImage);
    path = folder + QStringLiteral("/fault-matrix.fw");
    QFile file(path);
    // Returns true only when the file opened and every byte was written.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

const TStepInfo &StepInfo(TStep step)
{
    return kSteps[size_t(step)];
}

bool IsFirmwareStep(TStep step)
{
    return step == TStep::FwOpen || step == TStep::FwPrepare || step == TStep::FwBlock ||
           step == TStep::FwAlive;
}

QString SuccessText(TStep step)
{
    // Firmware steps end on the log's success line, the module query on its panel text, and all
    // others on AppText::Done.
    if (IsFirmwareStep(step))
        return kUpgradeSucceeded;
    if (step == TStep::Module)
        return kModuleOk;
    return AppText::Done;
}

QString FailureConclusion(TStep step)
{
    // A firmware failure always names the main part, because each faulted step stops during or
    // after that first part.
    if (IsFirmwareStep(step))
        return QStringLiteral("Upgrading ") + TFwPackage::kMainName + QStringLiteral(" failed");
    if (step == TStep::Module)
        return kModuleFailed;
    return QString(); // the link's own failure text stays in the activity panel
}

TStepResult RunStep(TStep step, TFaultRig &rig, const TFwPackage &package)
{
    switch (step) {
    case TStep::Command:
    case TStep::CommandSerial:
        return RunCommand(rig);
    case TStep::EdidReadOpen:
    case TStep::EdidReadBlock:
        return RunEdidRead(rig);
    case TStep::EdidDownloadOpen:
    case TStep::EdidDownloadBlock:
        return RunEdidDownload(rig);
    case TStep::FwOpen:
    case TStep::FwPrepare:
    case TStep::FwBlock:
    case TStep::FwAlive:
        return RunUpgrade(step, rig, package);
    case TStep::Module:
        return RunModuleQuery(rig);
    }
    // Reached only for a value outside the enum; the result is all false.
    return {};
}
