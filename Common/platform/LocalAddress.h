#pragma once

#include <QString>

// This computer's address on the network as dotted text (192.168.0.21): the
// first IPv4 address of an interface that is up and not the loopback, or ""
// when there is none. Looking up the host name is no use here: Debian maps
// it to 127.0.1.1.
QString FirstLocalIPv4();
