/*
 * Asks the player for one to five stars and turns the answer into a link handed to the gate: a
 * mail link for up to three stars, the game's own link for four or five. Opening unfolds two bands
 * over a dimmed scene; when they stand at full height the stars appear and start to take touches.
 * A released star lights the row and brings an alert, and either of its buttons closes the popup
 * after a pause. Two lifetimes run side by side: the popup's own scope, renewed at every opening,
 * holds tweens, touch listeners and the closing timer, while the caller's scope holds the alert
 * and the link, which may outlast the popup.
 */
#include "game/carselection/showratingpopup.hpp"

#include <algorithm>

namespace game {

namespace {

namespace ez = eng::easing;
using eng::Prop;

// Every row as it stands, odd words included; the English row last, for every other code.
constexpr RatingTexts kTexts[] = {
    {"de",
     "Bewertung!\n\nWieviele Sterne gibst Du GLIMMERBAY?",
     "Bitte beachte:",
     "Wir arbeiten ständig an der Verbesserung von GLIMMERBAY! Möchtest Du uns per Email direkt mitteilen, was wir am Spiel noch verbessern können, damit es Dir besser gefällt?",
     "Vielen Dank!",
     "Da Dir GLIMMERBAY gut gefällt wäre es super, wenn Du das Spiel auch direkt im Store bewerten könntest!\n\nMöchtest Du das jetzt tun und uns so bei der Entwicklung neuer Updates für GLIMMERBAY unterstützen?",
     "Nein", "JA!"},
    {"fr",
     "Donnez votre avis!\n\nCombien d'étoiles donnes-tu à GLIMMERBAY?",
     "S'il vous plaît noter:",
     "Nous travaillons constamment pour améliorer GLIMMERBAY! Voulez-vous nous dire directement par courrier électronique ce que nous pouvons améliorer pour que vous l'aimiez mieux?",
     "Je vous remercie!",
     "Puisque vous aimez bien GLIMMERBAY, ce serait bien si vous pouviez aussi noter le jeu directement dans le magasin! Voulez-vous le faire maintenant pour nous aider à développer de nouvelles mises à jour pour GLIMMERBAY?",
     "Non", "Oui!"},
    {"es",
     "Opinar!\n\n¿Cuántas estrellas le das GLIMMERBAY?",
     "Por favor tenga en cuenta:",
     "Estamos constantemente trabajando para mejorar la GLIMMERBAY! ¿Quieres decirnos directamente por correo electrónico qué podemos mejorar en el juego para que te guste más?",
     "Gracias!",
     "Ya que te gusta GLIMMERBAY, ¡sería genial si también pudieras calificar el juego directamente en la tienda! ¿Desea hacerlo ahora para ayudarnos a desarrollar nuevas actualizaciones para la GLIMMERBAY?",
     "no", "Sí!"},
    {"it",
     "Recensione!\n\nQuante stelle hai dato alla GLIMMERBAY?",
     "Nota:",
     "Lavoriamo costantemente per migliorare la GLIMMERBAY! Vorresti dirci direttamente via email cosa possiamo migliorare nel gioco in modo che ti piaccia di più?",
     "Grazie!",
     "Visto che ti piace GLIMMERBAY, sarebbe bello se tu potessi valutare il gioco direttamente nel negozio! Ti piacerebbe farlo ora per aiutarci a sviluppare nuovi aggiornamenti per GLIMMERBAY?",
     "no", "Sì!"},
    {"no",
     "Gjennomgå!\n\nHvor mange stjerner gir du GLIMMERBAY?",
     "Vennligst merk:",
     "Vi jobber kontinuerlig for å forbedre GLIMMERBAY! Vil du fortell oss direkte via e-post hva vi kan forbedre på spillet slik at du liker det bedre?",
     "Takk!",
     "Siden du liker GLIMMERBAY godt, ville det være bra hvis du også kunne vurdere spillet direkte i butikken! Vil du gjerne gjøre det nå for å hjelpe oss med å utvikle nye oppdateringer for GLIMMERBAY?",
     "Nei", "Ja!"},
    {"nl",
     "Geef je mening!\n\nHoeveel sterren geef je GLIMMERBAY?",
     "Let op:",
     "We werken continu aan het verbeteren van GLIMMERBAY! Wil je ons direct per e-mail vertellen wat we kunnen verbeteren aan de game zodat je het leuker vindt?",
     "Bedankt!",
     "Omdat je GLIMMERBAY leuk vindt, zou het geweldig zijn als je het spel ook direct in de winkel zou kunnen waarderen! Wilt u dat nu doen om ons te helpen nieuwe updates voor GLIMMERBAY te ontwikkelen?",
     "Nee", "Yes!"},
    {"da",
     "Gennemgå!\n\nHvor mange stjerner giver du GLIMMERBAY?",
     "Bemærk venligst:",
     "Vi arbejder hele tiden på at forbedre GLIMMERBAY! Vil du gerne fortælle os direkte via e-mail, hvad vi kan forbedre på spillet, så du kan lide det bedre?",
     "Tak!",
     "Da du kan lide GLIMMERBAY godt, ville det være fantastisk, hvis du også kunne bedømme spillet direkte i butikken! Vil du gerne gøre det nu for at hjælpe os med at udvikle nye opdateringer til GLIMMERBAY?",
     "Nej", "Ja!"},
    {"sv",
     "Granska!\n\nHur många stjärnor ger du GLIMMERBAY?",
     "Observera:",
     "Vi jobbar ständigt för att förbättra GLIMMERBAY! Vill du berätta direkt via e-post vad vi kan förbättra på spelet så att du gillar det bättre?",
     "Tack!",
     "Eftersom du gillar GLIMMERBAY, skulle det vara bra om du också kunde betygsätta spelet direkt i butiken! Vill du göra det nu för att hjälpa oss att utveckla nya uppdateringar för GLIMMERBAY?",
     "Nej", "Yes!"},
    {"fi",
     "Arvostelu!\n\nKuinka monta tähteä annat GLIMMERBAY?",
     "Huomaa:",
     "Pyrimme jatkuvasti parantamaan GLIMMERBAY! Haluatko kertoa meille suoraan sähköpostitse, mitä voimme parantaa pelissä niin, että pidät siitä paremmasta?",
     "Kiitos!",
     "Koska pidät GLIMMERBAY hyvin, olisi hienoa, jos voisitte myös arvioida pelin suoraan kaupassa! Haluatko tehdä tämän nyt, jotta voimme kehittää uusia päivityksiä GLIMMERBAY?",
     "Ei", "Kyllä!"},
    {"ru",
     "Обзор!\n\nСколько звезд вы даете GLIMMERBAY?",
     "Пожалуйста обратите внимание:",
     "Мы постоянно работаем над улучшением GLIMMERBAY! Хотели бы вы сообщить нам по электронной почте, что мы можем улучшить в игре, чтобы она вам понравилась больше?",
     "Большое спасибо!",
     "Так как вам нравится GLIMMERBAY, было бы здорово, если бы вы также могли оценить игру прямо в магазине! Хотели бы вы сделать это сейчас, чтобы помочь нам разработать новые обновления для GLIMMERBAY?",
     "Нет", "Да!"},
    {"pt",
     "Comente!\n\nQuantas estrelas você atribui à GLIMMERBAY?",
     "Por favor note:",
     "Estamos trabalhando constantemente para melhorar a GLIMMERBAY! Gostaria de nos dizer diretamente por e-mail o que podemos melhorar no jogo para que você goste mais?",
     "Obrigado!",
     "Já que você gosta de GLIMMERBAY, seria ótimo se pudesse avaliar o jogo diretamente na loja! Gostaria de fazer isso agora para nos ajudar a desenvolver novas atualizações para a GLIMMERBAY?",
     "Não", "Sim!"},
    {"tr",
     "İnceleme!\n\nGLIMMERBAY'e kaç yıldız veriyorsunuz?",
     "Lütfen dikkat:",
     "GLIMMERBAY geliştirmek için sürekli çalışıyoruz! Oyunda daha iyi olmasını sağlamak için neler geliştirebileceğimizi doğrudan e-posta ile bize bildirmek ister misiniz?",
     "Teşekkür ederim!",
     "GLIMMERBAY'i çok sevdiğiniz için, oyunu doğrudan mağazada da değerlendirebilirseniz harika olur! Bunu şimdi GLIMMERBAY için yeni güncellemeler geliştirmemize yardımcı olmak için yapmak ister misiniz?",
     "Hayır", "Evet!"},
    {"ja",
     "確認！\n\nGLIMMERBAYはどのくらいの星に与えられますか？",
     "注意してください。",
     "私たちは常にGLIMMERBAYの改善に取り組んでいます！ あなたがそれをより好きになるようにあなたが私達に電子メールによって私達がゲームで改良できるものを直接私達に伝えたいですか？",
     "ありがとうございます！",
     "あなたはGLIMMERBAYがとても好きであるので、あなたが店で直接ゲームを評価することができればそれは素晴らしいでしょう！ GLIMMERBAYの新しいアップデートを開発するために今すぐこれを実行しますか？",
     "いいえ", "はい！"},
    {"zh",
     "发表评论！\n\n你有多少颗星给予GLIMMERBAY？",
     "请注意：",
     "我们一直致力于改善GLIMMERBAY！ 您想直接通过电子邮件告诉我们我们可以改进哪些游戏以便您更喜欢它吗？",
     "谢谢！",
     "既然你很喜欢GLIMMERBAY，那么如果你还可以直接在商店评价游戏那就太棒了！ 您是否愿意立即帮助我们开发GLIMMERBAY的最新更新？",
     "不", "是的！"},
    {"ko",
     "검토!\n\nGLIMMERBAY는 몇 개나됩니까?",
     "참고 사항 :",
     "우리는 지속적으로 GLIMMERBAY를 개선하기 위해 노력하고 있습니다! 우리가 게임에서 개선 할 수있는 것을 이메일로 직접 알려주시겠습니까?",
     "고마워요!",
     "GLIMMERBAY를 좋아하기 때문에 상점에서 게임을 직접 평가할 수도 있습니다. GLIMMERBAY에 대한 새로운 업데이트를 개발하는 데 도움을 주시겠습니까?",
     "안돼", "예!"},
    {"pl",
     "Sprawdź!\n\nIle gwiazdek dajesz GLIMMERBAY?",
     "Uwaga:",
     "Nieustannie pracujemy nad poprawą GLIMMERBAY! Czy chciałbyś nam powiedzieć bezpośrednio przez e-mail, co możemy ulepszyć w grze, aby ci się spodobało?",
     "Dziękuję",
     "Ponieważ lubisz GLIMMERBAY, byłoby wspaniale, gdybyś mógł ocenić grę bezpośrednio w sklepie! Czy chcesz to teraz zrobić, aby pomóc nam w opracowywaniu nowych aktualizacji GLIMMERBAY?",
     "Nie", "Tak!"},
    {"cs",
     "Přečíst!\n\nKolik hvězd dáváte GLIMMERBAY?",
     "Vezměte prosím na vědomí:",
     "Neustále pracujeme na zdokonalení GLIMMERBAY! Chtěli byste nám přímo e-mailem sdělit, co můžeme ve hře vylepšit, aby se vám to líbilo lépe?",
     "Děkuji!",
     "Vzhledem k tomu, že se vám líbí GLIMMERBAY dobře, bylo by skvělé, kdybyste hru mohli hodnotit přímo v obchodě! Chcete to udělat, abyste nám pomohli s vývojem nových aktualizací pro GLIMMERBAY?",
     "Ne", "Ano!"},
    {"vi",
     "Xem xét!\n\nCó bao nhiêu ngôi sao bạn cho GLIMMERBAY?",
     "Xin lưu ý:",
     "Chúng tôi liên tục làm việc để cải thiện GLIMMERBAY! Bạn có muốn nói với chúng tôi trực tiếp qua email những gì chúng tôi có thể cải thiện trong trò chơi để bạn thích nó hơn không?",
     "Cảm ơn bạn!",
     "Vì bạn thích GLIMMERBAY tốt, sẽ thật tuyệt nếu bạn cũng có thể đánh giá trò chơi trực tiếp trong cửa hàng! Bạn có muốn làm điều đó ngay bây giờ để giúp chúng tôi phát triển các bản cập nhật mới cho GLIMMERBAY?",
     "Không", "Có!"},
    {"",
     "Please rate!\n\nHow many stars do you give GLIMMERBAY?",
     "Please note:",
     "We are constantly working to improve GLIMMERBAY! Would you like to tell us directly by email what we can improve on the game so that you like it better?",
     "Thank you!",
     "Since you like GLIMMERBAY well, it would be great if you could also rate the game directly in the store! Would you like to do that now to help us develop new updates for GLIMMERBAY?",
     "no", "Yes!"},
};

// Shared by both band tweens, so that closing can cancel them with one call whatever stage they
// are in.
constexpr const char* kTag = "ratepopup";
// The size before the group's scale is applied: 98 * 0.5 gives a star 49 units wide on screen.
constexpr double kStarSize = 98.0;
constexpr double kStarScale = 0.5;
constexpr double kStarStep = 49.0;  // half the unscaled width: the stars stand edge to edge
// Counted from the alert's answer, like the link's delay below. After a yes the link goes out at
// 300 ms and the popup closes at 1500 ms, so it is still standing when the gate is called.
constexpr double kCloseMs = 1500.0;
constexpr double kLinkMs = 300.0;

}  // namespace

// The language must equal a row's key exactly: "de" finds the German row, while "de-AT", "en" or
// an empty string falls through to the last one. The reference points into the constant table, so
// callers may keep it.
const RatingTexts& ratingtexts(const std::string& language) {
    constexpr std::size_t n = std::size(kTexts);
    // Stops one short of the end because the last row is the fallback and needs no comparison. A
    // new language therefore goes above that row; appended after it, it would become the text for
    // every unknown code.
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (language == kTexts[i].key) return kTexts[i];
    return kTexts[n - 1];
}

// The gate is only stored here; it is called from answered, with the finished link, after a yes.
ShowRatingPopup::ShowRatingPopup(Game& game, GateFn gate) : game_(game), gate_(std::move(gate)) {}

// Builds the popup back to front in the given group: overlay, yellow band, black band, question,
// stars. A popup still open is closed first, even when the group then turns out to be null or
// removed and nothing new is built. The scope passed in is the visit's and must cover whatever may
// happen after the popup has gone.
void ShowRatingPopup::showratingpopup(const eng::GroupRef& group, eng::ScopeToken scope) {
    closeratingpopup();
    if (!group || group->isRemoved()) return;
    eng::Engine& engine = game_.engine;
    scope_ = scope;
    // A fresh scope per opening: the one before may already be closed, and work bound to it must
    // not reach the new popup's objects.
    generation_ = std::make_unique<eng::Scope>();
    const eng::ScopeToken life = generation_->token();
    const double soX = game_.soX(), soY = game_.soY();
    // The visible width plus 128 units on either side. With soX at -40 this is 480 + 80 + 256 =
    // 816, so no side edge of the overlay or the bands comes into view.
    const double wide = W - 2 * soX + 256;

    // Every touch that reaches the overlay ends there.
    overlay_ = engine.newRect(group, W / 2.0, H / 2.0, wide, H - 2 * soY + 256);
    overlay_->setFillColor(0, 0, 0);
    overlay_->setAlpha(0.8);
    overlay_->addTouchListener("overlay", [](eng::TouchEvent&) { return true; }, life);

    // Twelve units taller than the black band laid over it and centred on the same point, so 6
    // units of yellow show as a border above and below: 74 to 246 against 80 to 240. Both start at
    // a tenth of their height and unfold from the middle.
    popupBG_back_ = engine.newRect(group, W / 2.0, H / 2.0, wide, H * 0.5 + 12);
    popupBG_back_->setFillColor(1.0, 0.8, 0.1);
    popupBG_back_->setYScale(0.1);
    popupBG_ = engine.newRect(group, W / 2.0, H / 2.0, wide, H * 0.5);
    popupBG_->setFillColor(0, 0, 0);
    popupBG_->setYScale(0.1);

    // Laid out now but invisible until openstars, since the bands are still too thin to carry it.
    // The language is read here for the question and again in ask for the alert.
    ratetext_ = engine.newText(group, ratingtexts(game_.globals.globallanguage).question, W / 2.0, H * 0.38,
                               "Arciform", 18, W - 4, eng::TextAlign::Center);
    ratetext_->setFillColor(1.0, 0.8, 0.1);
    ratetext_->setAlpha(0.0);

    // The five stars are centred on the third: star 1 stands at x = 240 - 98 = 142, star 5 at 338.
    // Both pictures lie on top of each other in one group, so lighting a star is a change of
    // opacity and moving or scaling the group carries both.
    for (int n = 1; n <= 5; ++n) {
        Star& s = stars_[static_cast<std::size_t>(n - 1)];
        s.group = game_.newGroup(group);
        s.off = game_.newImage(s.group, "images/ratingpopup/ratestar_off.png", kStarSize, kStarSize);
        s.off->setAlpha(0.9);
        s.on = game_.newImage(s.group, "images/ratingpopup/ratestar_on.png", kStarSize, kStarSize);
        s.on->setAlpha(0.0);
        s.group->setScale(kStarScale, kStarScale);
        s.group->setPosition(W / 2.0 + (n - 3) * kStarStep, H * 0.55);
        // Hidden and without a listener until the bands are open, so a star cannot be chosen
        // during the unfolding.
        s.group->setAlpha(0.0);
        s.isFocus = false;
    }

    eng::TweenManager& tweens = engine.tweens();
    tweens.to(popupBG_, {{Prop::YScale, 1.0}},
              {.timeMs = 190, .delayMs = 5, .easing = ez::outQuad, .tag = kTag, .scope = life});
    // Starts 1 ms after the black band and runs equally long, ending at 196 ms against 195. The
    // completion hangs on this later tween, so both bands have reached full height when the stars
    // appear.
    tweens.to(popupBG_back_, {{Prop::YScale, 1.0}},
              {.timeMs = 190,
               .delayMs = 6,
               .easing = ez::outQuad,
               .tag = kTag,
               .onComplete = [this] { openstars(); },
               .scope = life});
}

// Runs when the yellow band has finished unfolding. The stars become visible and touchable in the
// same step, and their listeners are bound to the popup's scope, so they end with it.
void ShowRatingPopup::openstars() {
    if (!isopen()) return;
    const eng::ScopeToken life = generation_->token();
    for (int n = 1; n <= 5; ++n) {
        Star& s = stars_[static_cast<std::size_t>(n - 1)];
        s.group->setAlpha(1.0);
        s.group->name = "star" + std::to_string(n);
        s.group->addTouchListener(
            "startouch", [this, n](eng::TouchEvent& e) { return startouch(n, e); }, life);
    }
    ratetext_->setAlpha(1.0);
}

// Follows one star from press to release. Every path returns true, so moves and stray releases on
// a star are used up here too.
bool ShowRatingPopup::startouch(int n, eng::TouchEvent& e) {
    Star& s = stars_[static_cast<std::size_t>(n - 1)];
    if (e.phase == eng::TouchPhase::Began) {
        // The star sinks by 2 units while held; the release takes the same 2 units back. isFocus
        // ties the two together, so a release without a press before it cannot push the star
        // upwards.
        s.group->setY(s.group->y() + 2);
        s.isFocus = true;
        game_.engine.touches().setFocus(s.group, e.id);
        return true;
    }
    // A cancelled touch takes the same path as a lifted finger, so the offset and the touch focus
    // are undone in both cases.
    const bool release = e.phase == eng::TouchPhase::Ended || e.phase == eng::TouchPhase::Cancelled;
    if (!release || !s.isFocus) return true;
    s.isFocus = false;
    s.group->setY(s.group->y() - 2);
    // The row is lit before the alert is asked for, so the choice is already set behind it. The
    // delayed ask belongs to the popup's scope and is dropped if the popup closes first.
    light(n);
    // The alert a moment later, with the texts of the language as it is then.
    game_.delay(1, [this, n] { ask(n); }, 1, generation_->token());
    game_.engine.touches().setFocus(nullptr);
    return true;
}

// Sets all five stars from n alone, with no memory of an earlier choice: going from 5 to 2 leaves
// stars 1 and 2 lit and turns 3 to 5 off again. An unlit star goes to full opacity here, up from
// the 0.9 it had at opening.
void ShowRatingPopup::light(int n) {
    for (int i = 1; i <= 5; ++i) {
        Star& s = stars_[static_cast<std::size_t>(i - 1)];
        const bool lit = i <= n;
        s.off->setAlpha(lit ? 0.0 : 1.0);
        s.on->setAlpha(lit ? 1.0 : 0.0);
    }
}

// Chooses texts and link by the number of stars: 3 or fewer asks for feedback by mail, 4 or 5 for
// a rating in the store. The link is fixed now and travels with the callback, so a second alert
// with another number of stars keeps its own.
void ShowRatingPopup::ask(int n) {
    const RatingTexts& t = ratingtexts(game_.globals.globallanguage);
    const bool feedback = n <= 3;
    // The answer may come after the popup has closed (a second alert while it closes): it is bound
    // to the visit, and a close it asks for belongs to the popup that was open when it came.
    std::string link = game_.links.gameurl;
    if (feedback) {
        // A plain address still becomes a mail link; never with a subject or a body.
        link = game_.links.feedbackmail;
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // prefix test: "mailto:abc" stays as it is, "abc" becomes "mailto:abc".
        if (link.rfind("mailto:", 0) != 0) link = "mailto:" + link;
    }
    // The order of the labels defines the numbers answered receives: 1 is the no button, 2 the yes
    // button. Swapping them here without changing answered would send the link on a no.
    game_.engine.platform().showAlert(feedback ? t.feedbacktitle : t.ratingtitle,
                                      feedback ? t.feedbackmessage : t.ratingmessage, {t.nobutton, t.yesbutton},
                                      [this, link](int button) { answered(button, link); }, scope_);
}

// Both buttons start the closing timer; only yes also passes the link on. The popup's scope can be
// asked for a token even after closing, because closeratingpopup closes it but keeps the object.
void ShowRatingPopup::answered(int button, const std::string& link) {
    if (button != 1 && button != 2) return;  // no button: the popup stays as it is
    game_.delay(kCloseMs, [this] { closeratingpopup(); }, 1, generation_->token());
    if (button == 2) {
        // Bound to the visit, not to this popup: a second answer while it closes still gets here.
        GateFn gate = gate_;
        // Gate and link are captured as copies, so this callback uses nothing of the popup object
        // itself.
        game_.delay(kLinkMs, [gate, link] { gate(link); }, 1, scope_);
    }
}

// Takes the popup down and leaves the handles empty for the next opening. With no popup open it
// returns at once, so the showing method can call it unconditionally and a repeated close does no
// harm.
void ShowRatingPopup::closeratingpopup() {
    if (!isopen()) return;
    // Tweens, listeners and timers are stopped before the objects they work on are removed; the
    // other way round they could still act on removed ones.
    game_.engine.tweens().cancelTag(kTag);
    if (generation_) generation_->close();
    for (Star& s : stars_) {
        // The two pictures go before the group that holds them, and resetting the entry then drops
        // the handles and clears isFocus, so a press cut short by the close does not carry over
        // into the next popup.
        game_.safeRemoveObject(s.off);
        game_.safeRemoveObject(s.on);
        game_.safeRemoveObject(s.group);
        s = Star{};
    }
    game_.safeRemoveObject(ratetext_);
    game_.safeRemoveObject(popupBG_);
    game_.safeRemoveObject(popupBG_back_);
    game_.safeRemoveObject(overlay_);
    overlay_ = popupBG_back_ = popupBG_ = nullptr;
    ratetext_ = nullptr;
}

}  // namespace game
