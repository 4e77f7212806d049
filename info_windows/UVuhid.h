#pragma once
// An empty tool window, created at start-up and never shown.
#include "Controls.h"
#include "TForm.h"

#include <memory>

namespace Ui {
class TAboutBox2;
}

class TAboutBox2 : public TForm {
    Q_OBJECT
public:
    explicit TAboutBox2(QWidget* parent = nullptr);
    ~TAboutBox2() override;

private:
    // The window's elements by their names.
    std::unique_ptr<Ui::TAboutBox2> ui;
};

extern TAboutBox2* AboutBox2;
