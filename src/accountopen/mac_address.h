#pragma once
// The MAC address sent with an account-opening request.
#include <string>

// The hardware address of the first network interface that has one (loopback and all-zero
// addresses left out), as six upper-case hexadecimal pairs joined by '-' ("00-1A-2B-3C-4D-5E");
// empty when the system lists none.
std::string FirstMacAddress();
