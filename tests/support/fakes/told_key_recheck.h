#pragma once
// A USB key re-check that answers as told and counts its calls.
#include "mainform/usb_key_recheck.h"

class ToldKeyRecheck final : public UsbKeyRecheck {
public:
    KeyRecheck Recheck(QLabel*, QWidget*) override {
        ++calls;
        return result;
    }
    KeyRecheck result = KeyRecheck::NotRequired;
    int calls = 0;
};
