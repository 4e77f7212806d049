#pragma once
// The splash window shown while the program builds its windows.
#include "Controls.h"
#include "TForm.h"

#include <memory>

namespace Ui {
class TfmTitle;
}

class TfmTitle : public TForm {
    Q_OBJECT
public:
    explicit TfmTitle(QWidget* parent = nullptr);
    ~TfmTitle() override;

private:
    // The window's elements by their names.
    std::unique_ptr<Ui::TfmTitle> ui;
};

extern TfmTitle* fmTitle;
