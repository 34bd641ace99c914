#pragma once
// The window library as the services reach it: the program installs its instance at start-up
// (the clipboard and the shell icons go through it); its result codes become exceptions.
#include <cstdint>

namespace NSSkarv {
class ISkarv;
}

namespace NSTrasko {

// Installs the instance (not owned; null removes it) and answers the previous one.
NSSkarv::ISkarv* InstallServicesSkarv(NSSkarv::ISkarv* skarv);
// The installed instance; XNotReady with object type "interface" when there is none.
NSSkarv::ISkarv& GetServicesSkarv();
NSSkarv::ISkarv* FindServicesSkarv();

// Returns for 12000; otherwise throws the exception that the window library's code stands for.
void ThrowIfSkarvFailure(uint32_t code);

} // namespace NSTrasko
