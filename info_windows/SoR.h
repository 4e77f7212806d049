#pragma once
// An empty maximized window, created at start-up and never shown.
#include "Controls.h"
#include "TForm.h"

#include <memory>

namespace Ui {
class TForm6;
}

class TForm6 : public TForm {
    Q_OBJECT
public:
    explicit TForm6(QWidget* parent = nullptr);
    ~TForm6() override;

private:
    // The window's elements by their names.
    std::unique_ptr<Ui::TForm6> ui;
};

extern TForm6* Form6;
