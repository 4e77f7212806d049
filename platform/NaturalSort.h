#pragma once
// Order of names as a person reads them: runs of digits compare by value, letters without case.
#include <QStringView>

// <0, 0 or >0. Ties in the natural order fall back to a plain comparison, so that distinct
// names never compare equal and a sort is stable from run to run.
int NaturalCompare(QStringView a, QStringView b);

inline bool NaturalLess(QStringView a, QStringView b) { return NaturalCompare(a, b) < 0; }
