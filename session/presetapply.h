// A stored preset applied to the matrix: output after output, each entry routed exactly as if
// the operator had clicked it, stopping at the first entry that names no input and at the first
// route that fails. The window, matrixctl and matrix-web all apply presets through here.
#pragma once

#include "salvo.h"

#include <QStringList>

class TPresetApply {
public:
    // Why an apply stopped before the last output.
    enum class TStop { None, NotANumber, NoInput, RouteFailed, Busy, Cancelled };

    // The routes a preset's entries make, and where (and why) they stop.
    struct TPlan {
        QList<TRoute> routes;
        TStop stop = TStop::None;
        QString stopText; // the operator's words for NotANumber and NoInput
    };
    struct TResult {
        TPlan plan;
        TSalvo::TResult run;
        TStop stop = TStop::None;
        bool Ok() const { return stop == TStop::None; }
    };

    // Entry k (from 1) routes the input it names to output k, for the first `outputs` entries.
    static TPlan Plan(const QStringList &entries, int outputs);

    explicit TPresetApply(TSalvo &salvo) : FSalvo(salvo) {}
    // Plans the entries, then sends the routes up to the first that cannot be made.
    TResult Run(const QStringList &entries, int outputs);

private:
    TSalvo &FSalvo;
};
