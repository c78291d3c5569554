/*
 * Hands the process to enter_program and returns its result.
 */
#include "app/main_window.h"

int main(int argc, char** argv) { return cdk::enter_program(argc, argv); }
