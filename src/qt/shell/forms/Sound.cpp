#include "Sound.h"

#include <canberra.h>

namespace tikora::forms {

void EventSound::Release::operator()(ca_context* context) const
{
    ca_context_destroy(context);
}

EventSound::EventSound()
{
    ca_context* context = nullptr;
    if (ca_context_create(&context) == CA_SUCCESS)
        context_.reset(context);
}

EventSound::~EventSound() = default;

bool EventSound::play(std::initializer_list<const char*> events, const QString& description)
{
    if (!context_)
        return false;
    const QByteArray text = description.toUtf8();
    for (const char* event : events) {
        const int result = ca_context_play(context_.get(), 0, CA_PROP_EVENT_ID, event, CA_PROP_EVENT_DESCRIPTION,
                                           text.constData(), nullptr);
        if (result == CA_SUCCESS)
            return true;
        // Another name helps only when this one is missing from the theme.
        if (result != CA_ERROR_NOTFOUND)
            return false;
    }
    return false;
}

} // namespace tikora::forms
