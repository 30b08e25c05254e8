/*
 * Starts the balance lab and exits with whatever app::lab::Main returns.
 */
#include "app/lab.h"

int main(int argc, char** argv) { return app::lab::Main(argc, argv); }
