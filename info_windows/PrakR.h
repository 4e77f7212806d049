#pragma once
// "Практичні роботи": as the lab works window. Never shown.
#include "Controls.h"
#include "TForm.h"

#include <memory>

namespace Ui {
class TForm5;
}

class TForm5 : public TForm {
    Q_OBJECT
public:
    explicit TForm5(QWidget* parent = nullptr);
    ~TForm5() override;

public slots:
    void SpeedButton1Click();

private:
    // The window's elements by their names.
    std::unique_ptr<Ui::TForm5> ui;
};

extern TForm5* Form5;
