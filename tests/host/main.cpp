/*
 * Runs every test through runAllTestsInPrivateHome, passing its result back as the exit status.
 */
#include "TestMain.h"

int main (int argc, char** argv)
{
    return testing_support::runAllTestsInPrivateHome (argc, argv);
}
