// Port tags a test sets directly, standing in for the Port Tag tab.
#pragma once

#include "porttagsource.h"

#include <QString>
#include <array>

class TFixedTags : public TPortTagSource {
public:
    std::array<QString, 8> inputs;
    std::array<QString, 8> outputs;
    QString InputTag(int k) const override { return inputs[size_t(k - 1)]; }
    QString OutputTag(int k) const override { return outputs[size_t(k - 1)]; }
};
