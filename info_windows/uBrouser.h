#pragma once
// An empty tool window in the menu bar colour, created at start-up and never shown.
#include "Controls.h"
#include "TForm.h"

#include <memory>

namespace Ui {
class TfmBrouser;
}

class TfmBrouser : public TForm {
    Q_OBJECT
public:
    explicit TfmBrouser(QWidget* parent = nullptr);
    ~TfmBrouser() override;

private:
    // The window's elements by their names.
    std::unique_ptr<Ui::TfmBrouser> ui;
};

extern TfmBrouser* fmBrouser;
