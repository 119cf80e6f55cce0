import { createApp } from 'vue';
import App from './core/ui/App.vue';
import { createAppRouter } from './core/router';
import { runStartup } from './core/startup';
import './assets/styles.css';

runStartup();
const app = createApp(App);
app.use(createAppRouter());
app.mount('#app');
