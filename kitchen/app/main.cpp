#include "kitchen/Application.h"

int main(int argc, char** argv)
{
    return galloran::RunApplication(argc, argv);
}
