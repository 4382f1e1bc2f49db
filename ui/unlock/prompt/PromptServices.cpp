/*
 * Keeps one shared instance, built on first use; callers get a reference and so see what is filled
 * in later.
 */
#include "unlock/prompt/PromptServices.h"

PromptServices& PromptServices::current()
{
    static PromptServices services;
    return services;
}
