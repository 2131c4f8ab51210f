#pragma once
// The OAuth2 configuration of the maker's identity provider, made from the
// network-environment configuration (provider: service 5 of the given platform; the station's
// own web host: service 6, platform 0).

#include "Anvelle/NetworkEnvironment.h"
#include "shared/portable/lib/KzAppModules/SSOConfiguration.h"

OAuth2Configuration BuildIdentityProviderConfiguration(const NetworkEnvironmentConfig& environment,
                                                       NetworkServicePlatformId platform);
