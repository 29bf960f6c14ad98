/*
 * Collects search answers into a flat list of kModuleFieldCount texts per module, skipping records
 * whose MAC text is already listed and records past the per-search cap, and Field reads that list
 * by module and field. TakeConfigAnswer picks the first answering record of a configuration
 * datagram.
 */
#include "foundmodules.h"

#include <algorithm>

namespace {
const uint8_t *Bytes(const QByteArray &data)
{
    return reinterpret_cast<const uint8_t *>(data.constData());
}
} // namespace

bool TFoundModules::TakeAnswer(const QByteArray &datagram)
{
    const int size = int(datagram.size());
    if (size == 0 || size % kModuleAnswerSize != 0)
        return false;
    for (int at = 0; at < size; at += kModuleAnswerSize) {
        const QStringList texts = ModuleTexts(Bytes(datagram) + at);
        // A repeat or over-cap record is skipped without rejecting the datagram; its later records
        // are still read.
        if (Contains(texts[int(TModuleField::MAC)]) || FAddedThisSearch >= kMaxModulesPerSearch)
            continue;
        FTexts << texts;
        ++FAddedThisSearch;
    }
    return true;
}

// Only the MAC texts are compared: a module whose name happens to read like another module's MAC
// must not hide that module.
bool TFoundModules::Contains(const QString &macText) const
{
    // Starting at module 1's MAC field and stepping one module at a time keeps i on MAC texts
    // only.
    for (int i = int(TModuleField::MAC); i < FTexts.size(); i += kModuleFieldCount) {
        if (FTexts[i] == macText)
            return true;
    }
    return false;
}

QString TFoundModules::Field(int n, int k) const
{
    if (n < 1 || n > Count() || k < 0 || k >= kModuleFieldCount)
        return ModuleFieldDefault(k);
    return FTexts[(n - 1) * kModuleFieldCount + k];
}

bool TakeConfigAnswer(const QByteArray &datagram, TModuleConfig &answer)
{
    const int size = int(datagram.size());
    if (size == 0 || size % kModuleConfigSize != 0)
        return false;
    for (int at = 0; at < size; at += kModuleConfigSize) {
        // Records with the not-an-answer status are skipped; answer stays untouched when no record
        // answers.
        if (uint8_t(datagram[at + ConfigAt::Status]) == kConfigNotAnswer)
            continue;
        std::copy_n(Bytes(datagram) + at, kModuleConfigSize, answer.begin());
        return true;
    }
    return false;
}
