/*
 * Entry point; the classifier's whole run is ClassifierMain.
 */
#include "ClassifierMain.h"

int main(int argc, char** argv)
{
    return tarnum::ClassifierMain(argc, argv);
}
