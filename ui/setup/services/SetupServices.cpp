/*
 * Keeps one shared record, built empty on the first call.
 */
#include "setup/services/SetupServices.h"

SetupServices& setupServices()
{
    static SetupServices services;
    return services;
}
