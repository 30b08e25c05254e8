#pragma once
// cpp-httplib whose sends never raise SIGPIPE: a peer that closes the connection
// while a request or an answer is being sent is an error to handle, not a signal
// that ends the program (the game has no handler for it). Every file takes httplib
// through this header, so all of a program's copies of its inline code agree.
#include <sys/socket.h>
#ifndef CPPHTTPLIB_SEND_FLAGS
#define CPPHTTPLIB_SEND_FLAGS MSG_NOSIGNAL
#endif
#include <httplib.h>
